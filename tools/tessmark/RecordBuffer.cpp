#include "RecordBuffer.h"

namespace tessmark::cli {
namespace {

// The most a spare buffer may hold: a chunk given, a chunk to read and a
// record. One that a large record made larger goes, not to be kept for good.
constexpr std::size_t kSpareCapacity = std::size_t{1} << 20;

} // namespace

void RecordBuffer::DropHold() {
    if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        RecordBufferPool::Free(this);
}

RecordBuffer* RecordBufferPool::Take(std::size_t capacity) {
    std::unique_ptr<RecordBuffer> buffer;
    {
        const std::lock_guard guard(lock_);
        if (!spare_.empty()) {
            buffer = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    if (!buffer)
        buffer.reset(new RecordBuffer());
    buffer->bytes.clear();
    buffer->bytes.reserve(capacity);
    buffer->count_.store(RecordBuffer::kReading, std::memory_order_relaxed);
    buffer->pool_ = shared_from_this();
    return buffer.release();
}

void RecordBufferPool::Retire(RecordBuffer* buffer, std::size_t given) {
    const auto change = static_cast<std::int64_t>(given) - RecordBuffer::kReading;
    if (buffer->count_.fetch_add(change, std::memory_order_acq_rel) + change == 0)
        Free(buffer);
}

void RecordBufferPool::Free(RecordBuffer* buffer) {
    std::unique_ptr<RecordBuffer> owned(buffer);
    owned->keep.reset();
    // The pool may go with its last buffer: the spare list must not own it.
    const std::shared_ptr<RecordBufferPool> pool = std::move(owned->pool_);
    pool->Keep(std::move(owned));
}

void RecordBufferPool::Keep(std::unique_ptr<RecordBuffer> buffer) {
    if (buffer->bytes.capacity() > kSpareCapacity)
        return;
    const std::lock_guard guard(lock_);
    if (spare_.size() < kSpares)
        spare_.push_back(std::move(buffer));
}

} // namespace tessmark::cli
