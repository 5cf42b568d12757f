// The buffers of a records file that the splitter gives records out of.
// Each record's text stays in the buffer it was read into until the record
// is read into its streams, on a rendering thread; the buffer goes back to
// a small pool when the last of its records lets go of it.
//
// The reading thread gives out hundreds of records from one buffer, and
// every rendering thread lets go of some: a shared count touched per record
// on both sides would move its cache line between the cores once a record,
// on the reading thread's serial path. So the reading thread counts what it
// gives out itself and adds it to the shared count once, when it moves to
// the next buffer (Retire); only a rendering thread's letting go, and a
// copy of a hold, touch the shared count.
#ifndef TESSMARK_TOOLS_TESSMARK_RECORDBUFFER_H
#define TESSMARK_TOOLS_TESSMARK_RECORDBUFFER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace tessmark::cli {

class RecordBufferPool;

/// One buffer of the file's bytes.
class RecordBuffer {
public:
    RecordBuffer(const RecordBuffer&) = delete;
    RecordBuffer& operator=(const RecordBuffer&) = delete;
    ~RecordBuffer() = default;

    std::string bytes;
    /// What the records given out of it need besides their bytes.
    std::shared_ptr<const void> keep;

private:
    friend class RecordBufferPool;
    friend class RecordHold;
    RecordBuffer() = default;

    // Until the reader retires the buffer, the count stands kReading above
    // the holds copied less the holds let go; Retire takes kReading off and
    // adds the holds the reader gave out. Whoever brings it to 0 frees it.
    static constexpr std::int64_t kReading = std::int64_t{1} << 62;

    void AddHold() { count_.fetch_add(1, std::memory_order_relaxed); }
    void DropHold();

    std::atomic<std::int64_t> count_{kReading};
    std::shared_ptr<RecordBufferPool> pool_; // while out of the pool
};

/// A record's hold on the buffer its text stands in: the buffer stays while
/// any hold on it does.
class RecordHold {
public:
    RecordHold() = default;
    RecordHold(const RecordHold& other) : buffer_(other.buffer_) {
        if (buffer_)
            buffer_->AddHold();
    }
    RecordHold(RecordHold&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
    RecordHold& operator=(RecordHold other) noexcept {
        std::swap(buffer_, other.buffer_);
        return *this;
    }
    ~RecordHold() {
        if (buffer_)
            buffer_->DropHold();
    }

    const RecordBuffer* get() const { return buffer_; }

private:
    friend class RecordBufferPool;
    explicit RecordHold(RecordBuffer* counted) : buffer_(counted) {}

    RecordBuffer* buffer_ = nullptr;
};

/// The buffers, for the reading thread.
class RecordBufferPool : public std::enable_shared_from_this<RecordBufferPool> {
public:
    static std::shared_ptr<RecordBufferPool> Make() { return std::make_shared<RecordBufferPool>(); }

    /// An empty buffer with room for `capacity` bytes, the reader's to fill.
    RecordBuffer* Take(std::size_t capacity);
    /// A hold on the reader's buffer for a record it gives out, not counted
    /// until Retire.
    static RecordHold GiveOut(RecordBuffer* buffer) { return RecordHold(buffer); }
    /// The reader is done with `buffer`, after giving out `given` holds.
    static void Retire(RecordBuffer* buffer, std::size_t given);

private:
    friend class RecordBuffer;
    static constexpr std::size_t kSpares = 8;

    static void Free(RecordBuffer* buffer);
    void Keep(std::unique_ptr<RecordBuffer> buffer);

    std::mutex lock_;
    std::vector<std::unique_ptr<RecordBuffer>> spare_;
};

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_RECORDBUFFER_H
