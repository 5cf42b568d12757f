// The host kit's merge: one template resolved once per record, on several
// threads, the results handed to the host in record order.
//
//   tessmark::MergeRecord   the documents of each stream of one record
//   tessmark::MergeResult   what one record rendered
//   tessmark::MergeSink     a host's own sink for the records, one per thread
//   tessmark::MergeOptions  the template, the shared streams, the threads
//   tessmark::Merge         pulls records, renders them, delivers the results
//
// Records are pulled from the host's source one at a time, on one thread,
// ahead of the rendering threads; what the source need not do in order
// (parse a record's text, say) the host does in MergeOptions::prepare, on
// the rendering threads. At most `window` of them are pulled and not yet
// delivered: memory stays bounded whatever the number of records. Each thread keeps one
// component; between its records it forgets only the record's own streams
// (ISourceDataCache), so the shared streams stay parsed. A module without
// that extension gets a new component for each record instead.
//
// Valid C++17. Included by TessmarkHost.h.
#ifndef TESSMARK_INTERFACES_TESSMARKMERGE_H
#define TESSMARK_INTERFACES_TESSMARKMERGE_H

#include "ISourceDataCache.h"
#include "TessmarkHost.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tessmark {

/// One record of a merge: the documents of each of its streams, in order,
/// as XML texts in UTF-8 (each one record of the stream's blob). A stream
/// named here hides a shared stream of the same name for this record.
struct MergeRecord {
    std::vector<std::pair<std::u16string, std::vector<std::string>>> streams;
    /// Anything the host attaches to the record; handed back with its result.
    std::shared_ptr<void> hostData;
};

/// What one record rendered.
struct MergeResult {
    std::size_t number = 0;         // 1-based, in the order the source gave the records
    HRESULT hr = S_OK;              // the resolution's result
    bool beganOutput = false;       // false when the template did not parse
    std::vector<SinkCall> calls;    // what the sink received, in order (none with a MergeSink)
    std::set<std::u16string> asked; // the streams the module asked the provider for
    MergeRecord record;             // the record itself, handed back
    std::vector<std::string> notes; // what MergeOptions::inspect added
};

/// Fills `record` with the next record and returns true, or returns false
/// when there are no more. Called by one thread at a time, never after it
/// returned false. An exception ends the merge after the records before it.
using MergeSource = std::function<bool(MergeRecord& record)>;
/// Readies a record the source gave for its resolution, on the rendering
/// thread. An exception ends the merge after the records before it, as one
/// from the source does.
using MergePrepare = std::function<void(MergeRecord& record)>;
/// Receives each result, in record order, on the thread that called Merge.
/// Returning false stops the merge (records not yet delivered are dropped).
using MergeCallback = std::function<bool(MergeResult& result)>;

/// A sink of the host's own that a thread resolves each of its records
/// into, in place of the CallRecorder that fills MergeResult::calls: a host
/// that formats the output as it comes keeps no copy of the calls. Called
/// on one thread only; it must not let an exception out of a sink call.
class MergeSink : public SinkBase {
public:
    virtual ~MergeSink() = default;

    /// Before each record's resolution: what the previous one wrote is gone.
    virtual void StartRecord(MergeResult& result) = 0;
    /// After it, `result.hr` set: what the record wrote goes into `result`
    /// (its record's hostData, say).
    virtual void FinishRecord(MergeResult& result) = 0;
};

/// What a merge renders with, and how.
struct MergeOptions {
    std::u16string markup;                 // the template, resolved once per record
    std::optional<std::u16string> docPath; // the host document's path, or none
    bool captions = false;                 // mode 1: captions instead of values
    /// Streams every record shares: their blobs (see BuildBlob), by name.
    std::map<std::u16string, std::string> sharedBlobs;
    unsigned threads = 0;   // 0: one per core
    std::size_t window = 0; // records pulled and not yet delivered, at most; 0: 256 per thread
    /// Called on the rendering thread with each record before it is
    /// rendered. May be empty.
    MergePrepare prepare;
    /// Makes one thread's sink; empty: each result's calls are recorded.
    std::function<std::unique_ptr<MergeSink>()> sinks;
    /// Called on the rendering thread with each result before it is queued,
    /// so that a host's per-record checks run in parallel too. May be empty.
    std::function<void(MergeResult& result)> inspect;
};

/// How a merge ended.
struct MergeOutcome {
    HRESULT hr = S_OK;         // S_OK, or why no component could be made
    std::size_t delivered = 0; // results handed to the callback
};

namespace detail {

/// The provider of one merge thread: the record's own blobs first, then the
/// shared ones; it notes which streams the module asked for.
class MergeProvider final : public ProviderBase {
public:
    explicit MergeProvider(const std::map<std::u16string, std::string>& shared) : shared_(shared) {}

    /// A stream of the record's own, and the record that named it last.
    struct OwnStream {
        std::string blob;
        std::size_t record = 0;
    };
    std::map<std::u16string, OwnStream> own;
    std::set<std::u16string> asked;

    HRESULT TESSMARK_CALL GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) override {
        if (!path || !key || !size)
            return E_INVALIDARG;
        const std::string* blob = nullptr;
        try {
            name_.assign(key); // kept: its room serves the next call
            if (asked.count(name_) == 0)
                asked.insert(name_);
            auto it = own.find(name_);
            if (it != own.end()) {
                blob = &it->second.blob;
            } else {
                auto sharedIt = shared_.find(name_);
                blob = sharedIt == shared_.end() ? nullptr : &sharedIt->second;
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return MemoryProvider::AnswerSourceData(blob, size, buffer);
    }

private:
    const std::map<std::u16string, std::string>& shared_;
    std::u16string name_;
};

/// One thread's component, kept across its records.
class MergeRenderer {
public:
    MergeRenderer(const Module& module, const MergeOptions& options)
        : module_(module), options_(options), provider_(options.sharedBlobs) {}

    /// Makes the component (and the host's sink); its result code.
    HRESULT Start() {
        if (options_.sinks && !sink_) {
            sink_ = options_.sinks();
            if (!sink_)
                return E_FAIL;
        }
        auto [hr, component] = module_.CreateComponent();
        if (Failed(hr))
            return hr;
        component_ = std::move(component);
        void* cache = nullptr;
        if (Succeeded(component_->QueryInterface(IID_ISourceDataCache, &cache)) && cache)
            cache_ = ComPtr<ISourceDataCache>::adopt(static_cast<ISourceDataCache*>(cache));
        return component_->SetSourceDataProvider(&provider_);
    }

    /// Resolves the template for `result.record` into `result`.
    void Render(MergeResult& result) {
        provider_.asked.clear();
        // The component forgets the streams of the record before and of this
        // one (which may hide a shared stream it holds), each once; the
        // provider keeps the entries of the streams named again.
        ++records_;
        bool tooLarge = false;
        for (auto& [stream, documents] : result.record.streams) {
            MergeProvider::OwnStream& own = provider_.own[stream];
            if (own.record != records_) {
                Forget(stream);
                own.blob.clear();
                own.record = records_;
            }
            // A stream named twice in a record has the documents of both, in order.
            std::size_t total = own.blob.size();
            for (const std::string& document : documents)
                total += 4 + document.size() + 1;
            if (total > kMaxBlobSize) {
                tooLarge = true;
                continue;
            }
            if (own.blob.empty())
                own.blob = BuildBlob(documents);
            else
                own.blob += BuildBlob(documents);
        }
        for (auto entry = provider_.own.begin(); entry != provider_.own.end();) {
            if (entry->second.record == records_) {
                ++entry;
                continue;
            }
            Forget(entry->first);
            entry = provider_.own.erase(entry);
        }
        if (tooLarge) {
            result.hr = E_INVALIDARG;
            return;
        }
        if (!cache_) {
            const HRESULT hr = Start(); // a fresh component has an empty cache
            if (Failed(hr)) {
                result.hr = hr;
                return;
            }
        }
        if (sink_) {
            began_.began = false;
            sink_->StartRecord(result);
            began_.sink = sink_.get();
            result.hr = Resolve(&began_);
            result.beganOutput = began_.began;
            sink_->FinishRecord(result);
        } else {
            CallRecorder sink;
            result.hr = Resolve(&sink);
            result.beganOutput = sink.BeganOutput();
            result.calls = sink.Calls();
        }
        result.asked = std::move(provider_.asked);
        provider_.asked.clear();
    }

private:
    // The host's sink, and whether the module began output: a template that
    // does not parse never does.
    class NotingBegin final : public SinkBase {
    public:
        MergeSink* sink = nullptr;
        bool began = false;

        HRESULT TESSMARK_CALL BeginOutput() override {
            began = true;
            return sink->BeginOutput();
        }
        HRESULT TESSMARK_CALL AppendText(const char16_t* text, const char16_t* style) override {
            return sink->AppendText(text, style);
        }
        HRESULT TESSMARK_CALL AppendParagraph(const char16_t* style) override {
            return sink->AppendParagraph(style);
        }
    };

    void Forget(const std::u16string& stream) {
        if (cache_)
            (void)cache_->ClearSourceData(stream.c_str());
    }

    HRESULT Resolve(TextSink* sink) {
        return component_->ResolveTaggedText(options_.docPath ? options_.docPath->c_str() : nullptr,
                                             options_.markup.c_str(), options_.captions ? 1 : 0,
                                             sink);
    }

    const Module& module_;
    const MergeOptions& options_;
    MergeProvider provider_;
    ComPtr<ITaggedText> component_;
    ComPtr<ISourceDataCache> cache_;
    std::unique_ptr<MergeSink> sink_;
    NotingBegin began_;
    std::size_t records_ = 0; // records rendered so far
};

} // namespace detail

namespace detail {

/// One thread: each record pulled, rendered and delivered in turn on the
/// caller's thread, with nothing to hand over between threads.
inline MergeOutcome MergeOnThisThread(const Module& module, const MergeOptions& options,
                                      const MergeSource& source, const MergeCallback& deliver) {
    MergeOutcome outcome;
    MergeRenderer renderer(module, options);
    outcome.hr = renderer.Start();
    if (Failed(outcome.hr))
        return outcome;
    for (std::size_t number = 1;; ++number) {
        MergeResult result;
        if (!source(result.record))
            break;
        result.number = number;
        if (options.prepare)
            options.prepare(result.record);
        renderer.Render(result);
        if (options.inspect)
            options.inspect(result);
        const bool goOn = deliver(result);
        ++outcome.delivered;
        if (!goOn)
            break;
    }
    return outcome;
}

} // namespace detail

namespace detail {

/// A merge on several threads: one thread reads the records from the
/// source, the rendering threads render them, the caller's thread delivers
/// them in order.
///
/// Record n stays in slot (n - 1) % window from the moment the source gives
/// it until it is delivered, so nothing is moved between threads and no lock
/// is taken per record:
///   the reading thread fills the next free slot and counts it (published_);
///   a rendering thread claims the next number (claimed_), readies and
///   renders the record in its slot, and marks the slot done;
///   the caller's thread delivers the done slots in order, empties them and
///   counts them (delivered_), which frees them for the reading thread.
/// A rendering thread holds one record at a time, so a thread the system
/// puts aside for a while delays the delivery of that one record only; the
/// window lets the others go on meanwhile.
///
/// A side that cannot go on sleeps and is woken only when it can: the
/// reading thread when a quarter of the window is free again, the caller's
/// thread when the record it waits for and a run after it are done (not once
/// per record), a rendering thread when its own record is read (on its
/// slot, so that one record read wakes one thread).
class ParallelMerge {
public:
    ParallelMerge(const Module& module, const MergeOptions& options, const MergeSource& source,
                  const MergeCallback& deliver, unsigned threads, std::size_t window)
        : module_(module), options_(options), source_(source), deliver_(deliver), threads_(threads),
          window_(window), slots_(window), running_(threads) {}

    MergeOutcome Run() {
        std::vector<std::thread> pool;
        try {
            pool.reserve(threads_ + 1);
            pool.emplace_back([this] { Read(); });
            for (unsigned i = 0; i < threads_; ++i)
                pool.emplace_back([this] { Work(); });
        } catch (...) {
            // The threads not made will not end, nor count themselves out.
            const auto made = static_cast<unsigned>(pool.empty() ? 0 : pool.size() - 1);
            running_.value.fetch_sub(threads_ - made);
            Stop();
            for (std::thread& thread : pool)
                thread.join();
            throw;
        }
        const MergeOutcome delivered = Deliver();
        Stop();
        for (std::thread& thread : pool)
            thread.join();
        // The earliest fault in record order: a record that could not be
        // prepared comes before the source's end.
        if (raised_)
            std::rethrow_exception(raised_);
        if (cutRaised_)
            std::rethrow_exception(cutRaised_);
        if (sourceRaised_)
            std::rethrow_exception(sourceRaised_);
        MergeOutcome outcome = delivered;
        outcome.hr = failure_;
        return outcome;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Records done after the one the caller's thread waits for before it is
    // woken: one wake-up for a run of them, not one for each.
    static constexpr std::size_t kDeliveryRun = 16;
    // Turns a rendering thread yields its core for before it sleeps until
    // its record is read.
    static constexpr int kYieldTurns = 64;

    struct alignas(64) Slot {
        MergeResult result;
        std::atomic<bool> done{false};
        std::atomic<unsigned> awaited{0}; // rendering threads asleep until it is read
        std::condition_variable read;
    };
    // A counter on a cache line of its own: the threads that write one do
    // not slow down those that read another.
    template <typename T> struct alignas(64) Counter {
        explicit Counter(T initial) : value(initial) {}
        std::atomic<T> value;
    };

    Slot& SlotOf(std::size_t number) { return slots_[(number - 1) % window_]; }
    bool Halted(std::size_t number) const {
        return stopping_.value.load() || number >= cutAt_.value.load();
    }

    // The reading thread.
    void Read() {
        std::size_t read = 0;           // records taken from the source
        std::size_t freeUpTo = window_; // records that fit in the window, as last seen
        const std::size_t refill = std::max<std::size_t>(1, window_ / 4);
        try {
            while (!Halted(read + 1)) {
                if (read == freeUpTo) {
                    freeUpTo = delivered_.value.load() + window_;
                    if (read == freeUpTo) {
                        const std::size_t wakeAt = read + refill - window_;
                        readerWakeAt_.value.store(wakeAt);
                        Sleep(readerWakes_, readerAsleep_.value, [&] {
                            return delivered_.value.load() >= wakeAt || Halted(read + 1);
                        });
                        freeUpTo = delivered_.value.load() + window_;
                        continue;
                    }
                }
                MergeResult& result = SlotOf(read + 1).result;
                if (!source_(result.record))
                    break;
                result.number = ++read;
                published_.value.store(read);
                Slot& slot = SlotOf(read);
                if (slot.awaited.load() > 0)
                    Wake(slot.read);
            }
        } catch (...) {
            sourceRaised_ = std::current_exception(); // read once this thread has ended
        }
        total_.value.store(read);
        WakeAll();
    }

    // A rendering thread.
    void Work() {
        try {
            MergeRenderer renderer(module_, options_);
            const HRESULT started = renderer.Start();
            if (Failed(started)) {
                Fail(started, nullptr);
            } else {
                while (RenderNext(renderer)) {
                }
            }
        } catch (...) {
            Fail(S_OK, std::current_exception());
        }
        if (running_.value.fetch_sub(1) == 1)
            WakeAll(); // the caller's thread may wait for a record no one renders now
    }

    // Renders the next record; false when there is none to render.
    bool RenderNext(MergeRenderer& renderer) {
        const std::size_t number = claimed_.value.fetch_add(1) + 1;
        const auto readable = [&] {
            return published_.value.load() >= number || total_.value.load() < number ||
                   Halted(number);
        };
        Slot& slot = SlotOf(number);
        // The reading thread is most often just behind. Giving the core
        // away a few times costs less than sleeping: a sleeper must be woken
        // by a system call on the reading thread, which, once the rendering
        // threads outrun it, then makes one per record and falls further
        // behind (15 threads on 15 cores went from 0.25 s to 0.65 s so).
        for (int turn = 0; turn < kYieldTurns && !readable(); ++turn)
            std::this_thread::yield();
        if (!readable())
            Sleep(slot.read, slot.awaited, readable);
        if (published_.value.load() < number || Halted(number))
            return false;
        MergeResult& result = slot.result;
        if (options_.prepare) {
            try {
                options_.prepare(result.record);
            } catch (...) {
                Cut(number, std::current_exception());
                return false;
            }
        }
        renderer.Render(result);
        if (options_.inspect)
            options_.inspect(result);
        slot.done.store(true);
        if (delivererAsleep_.value.load() > 0) {
            const std::size_t next = delivered_.value.load() + 1;
            if (number == next || number == delivererWaitsFor_.value.load())
                Wake(delivererWakes_);
        }
        return true;
    }

    // The caller's thread.
    MergeOutcome Deliver() {
        MergeOutcome outcome;
        for (std::size_t number = 1;; ++number) {
            Slot& slot = SlotOf(number);
            if (!slot.done.load()) {
                // Woken when this record and the run after it are done.
                const std::size_t last = number + std::min(kDeliveryRun, window_) - 1;
                delivererWaitsFor_.value.store(last);
                // Not for records not read yet: the source may be slow.
                Sleep(delivererWakes_, delivererAsleep_.value, [&] {
                    return (slot.done.load() &&
                            (SlotOf(last).done.load() || published_.value.load() < last ||
                             cutAt_.value.load() <= last)) ||
                           Finished(number);
                });
                if (!slot.done.load())
                    break;
            }
            if (Halted(number))
                break;
            MergeResult& result = slot.result;
            bool goOn = false;
            try {
                goOn = deliver_(result);
            } catch (...) {
                Fail(S_OK, std::current_exception());
                break;
            }
            ++outcome.delivered;
            if (!goOn)
                break;
            result = MergeResult();
            slot.done.store(false, std::memory_order_relaxed);
            delivered_.value.store(number);
            if (readerAsleep_.value.load() > 0 && number >= readerWakeAt_.value.load())
                Wake(readerWakes_);
        }
        return outcome;
    }

    // Whether record `number` will never be done: the merge stopped or was
    // cut before it, the source ended before it, or no thread renders.
    bool Finished(std::size_t number) const {
        return Halted(number) || total_.value.load() < number || running_.value.load() == 0;
    }

    // Sleeps on `wakes` until `ready`. `asleep` tells the other threads to
    // wake this one: set before `ready` is checked under the lock, and read by
    // them after they made it true, so that one of the two sees the other.
    template <typename Ready>
    void Sleep(std::condition_variable& wakes, std::atomic<unsigned>& asleep, Ready ready) {
        std::unique_lock guard(sleep_);
        asleep.fetch_add(1);
        wakes.wait(guard, ready);
        asleep.fetch_sub(1);
    }

    void Wake(std::condition_variable& wakes) {
        // Taken and let go, so that a thread between its check and its wait
        // is waiting by the time it is told.
        { const std::lock_guard guard(sleep_); }
        wakes.notify_all();
    }

    void WakeAll() {
        { const std::lock_guard guard(sleep_); }
        readerWakes_.notify_all();
        delivererWakes_.notify_all();
        for (Slot& slot : slots_)
            if (slot.awaited.load() > 0)
                slot.read.notify_all();
    }

    void Stop() {
        stopping_.value.store(true);
        WakeAll();
    }

    // Ends the merge: a component that could not be made, or an exception.
    void Fail(HRESULT hr, std::exception_ptr raised) {
        {
            const std::lock_guard guard(faults_);
            if (Failed(hr) && Succeeded(failure_))
                failure_ = hr;
            if (raised && !raised_)
                raised_ = raised;
        }
        Stop();
    }

    // Ends the merge before record `number`, which could not be prepared,
    // unless an earlier one could not be either.
    void Cut(std::size_t number, std::exception_ptr raised) {
        {
            const std::lock_guard guard(faults_);
            if (number >= cutAt_.value.load())
                return;
            cutRaised_ = raised;
            cutAt_.value.store(number);
        }
        WakeAll();
    }

    const Module& module_;
    const MergeOptions& options_;
    const MergeSource& source_;
    const MergeCallback& deliver_;
    const unsigned threads_;
    const std::size_t window_;
    std::vector<Slot> slots_;

    Counter<std::size_t> published_{0}; // records read, in their slots
    Counter<std::size_t> claimed_{0};   // numbers handed to rendering threads
    Counter<std::size_t> delivered_{0}; // records delivered, their slots free
    Counter<std::size_t> total_{kNone}; // the records the source gave, once it ended
    Counter<std::size_t> cutAt_{kNone}; // the first record that could not be prepared
    Counter<bool> stopping_{false};
    Counter<unsigned> running_; // rendering threads not yet ended

    std::mutex sleep_;
    std::condition_variable readerWakes_;
    std::condition_variable delivererWakes_;
    Counter<unsigned> readerAsleep_{0};
    Counter<unsigned> delivererAsleep_{0};
    Counter<std::size_t> readerWakeAt_{0};      // deliveries the reading thread waits for
    Counter<std::size_t> delivererWaitsFor_{0}; // the end of the run it waits for

    std::mutex faults_; // guards the three below while the threads run
    HRESULT failure_ = S_OK;
    std::exception_ptr raised_;    // from a resolution, the inspect hook or the callback
    std::exception_ptr cutRaised_; // from the prepare hook, for record cutAt_
    std::exception_ptr sourceRaised_;
};

} // namespace detail

/// Resolves `options.markup` once for each record `source` gives, on
/// `options.threads` threads, and hands each result to `deliver` in record
/// order. Returns once every record pulled is delivered (or the callback
/// stopped the merge). An exception from the source, the prepare or inspect
/// hook or the callback is raised again here, after every thread has ended;
/// one from the source or the prepare hook comes after the records before
/// it were delivered. With more than one thread, the source is called on a
/// thread of its own.
inline MergeOutcome Merge(const Module& module, const MergeOptions& options,
                          const MergeSource& source, const MergeCallback& deliver) {
    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    if (threads <= 1)
        return detail::MergeOnThisThread(module, options, source, deliver);
    // A wide window, so that a thread the system puts aside for a few
    // milliseconds does not hold the others up: at 15 threads, 3,840 records
    // are about 12 ms of work, and a few MB.
    constexpr std::size_t kMaxWindow = std::size_t{1} << 16; // slots made up front
    const std::size_t window =
        std::min(options.window > 0 ? options.window : std::size_t{256} * threads, kMaxWindow);
    detail::ParallelMerge merge(module, options, source, deliver, threads, window);
    return merge.Run();
}

} // namespace tessmark

#endif // TESSMARK_INTERFACES_TESSMARKMERGE_H
