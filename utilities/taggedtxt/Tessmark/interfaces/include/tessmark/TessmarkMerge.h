// The host kit's merge: one template resolved once per record, on several
// threads, the results handed to the host in record order.
//
//   tessmark::MergeRecord   the documents of each stream of one record
//   tessmark::MergeResult   what one record rendered
//   tessmark::MergeSink     a host's own sink for the records, one per thread
//   tessmark::MergeOptions  the template, the shared streams, the threads
//   tessmark::Merge         pulls records, renders them, delivers the results
//
// Records are pulled from the host's source one at a time, as the threads
// need them; what the source need not do in order (parse a record's text,
// say) the host does in MergeOptions::prepare, on the rendering threads. At
// most `window` of them are pulled and not yet delivered:
// memory stays bounded whatever the number of records. Each thread keeps one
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
    std::size_t window = 0; // records pulled and not yet delivered, at most; 0: 64 per thread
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

    std::map<std::u16string, std::string> own;
    std::set<std::u16string> asked;

    HRESULT TESSMARK_CALL GetSourceData(const char16_t* path, const char16_t* key,
                                        std::int32_t* size, char** buffer) override {
        if (!path || !key || !size)
            return E_INVALIDARG;
        const std::string* blob = nullptr;
        try {
            const std::u16string name(key);
            asked.insert(name);
            auto it = own.find(name);
            if (it != own.end()) {
                blob = &it->second;
            } else {
                auto sharedIt = shared_.find(name);
                blob = sharedIt == shared_.end() ? nullptr : &sharedIt->second;
            }
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return MemoryProvider::AnswerSourceData(blob, size, buffer);
    }

private:
    const std::map<std::u16string, std::string>& shared_;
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
        std::set<std::u16string> stale;
        for (auto& entry : provider_.own)
            stale.insert(entry.first);
        provider_.own.clear();
        provider_.asked.clear();
        // A stream named twice in a record has the documents of both, in order.
        for (auto& [stream, documents] : result.record.streams) {
            stale.insert(stream);
            std::string& blob = provider_.own[stream];
            std::size_t total = blob.size();
            for (const std::string& document : documents)
                total += 4 + document.size() + 1;
            if (total > kMaxBlobSize) {
                result.hr = E_INVALIDARG;
                return;
            }
            blob += BuildBlob(documents);
        }
        if (cache_) {
            for (const std::u16string& stream : stale)
                (void)cache_->ClearSourceData(stream.c_str());
        } else {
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

/// Resolves `options.markup` once for each record `source` gives, on
/// `options.threads` threads, and hands each result to `deliver` in record
/// order. Returns once every record pulled is delivered (or the callback
/// stopped the merge). An exception from the source, the prepare or inspect
/// hook or the callback is raised again here, after every thread has ended;
/// one from the source or the prepare hook comes after the records before
/// it were delivered.
inline MergeOutcome Merge(const Module& module, const MergeOptions& options,
                          const MergeSource& source, const MergeCallback& deliver) {
    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    if (threads <= 1)
        return detail::MergeOnThisThread(module, options, source, deliver);
    // A wide window, so that the threads seldom wait for the one record
    // the caller's thread waits for. Each side is woken only when it can go
    // on: the caller's thread when the record it waits for is ready (it then
    // takes every one that follows), a worker when a delivery frees a slot.
    const std::size_t window = options.window > 0 ? options.window : std::size_t{64} * threads;
    // Records a worker takes from the source per turn, at most. Fewer make
    // the threads queue at the source's lock (8 kept 15 threads a third
    // busy); a worker starts at one and doubles, so that a short run of
    // costly records is still shared out.
    constexpr std::size_t kPullBatch = 32;

    std::mutex lock; // guards everything below but the source
    std::condition_variable workersMayPull;
    std::condition_variable nextIsReady;
    std::size_t workersWaiting = 0;
    bool delivererWaiting = false;
    std::mutex sourceLock; // the source is called by one thread at a time
    std::map<std::size_t, MergeResult> ready;
    std::size_t pulled = 0;   // numbers handed out so far (under sourceLock)
    bool sourceEnded = false; // the source returned false or raised (under sourceLock)
    std::size_t reserved = 0; // records being pulled or rendered or waiting
    std::size_t nextToDeliver = 1;
    unsigned running = threads;
    bool sourceDone = false;
    bool stopping = false;
    HRESULT failure = S_OK;
    std::exception_ptr raised;       // from a resolution, the inspect hook or the callback
    std::exception_ptr sourceRaised; // from the source
    // The first record whose prepare step failed: the merge ends before it.
    std::size_t cutAt = static_cast<std::size_t>(-1);
    std::exception_ptr cutRaised;

    auto work = [&] {
        std::size_t pullBatch = 1;
        detail::MergeRenderer renderer(module, options);
        const HRESULT started = renderer.Start();
        std::unique_lock guard(lock);
        if (Failed(started)) {
            if (Succeeded(failure))
                failure = started;
            stopping = true;
        }
        for (;;) {
            const auto mayPull = [&] { return stopping || sourceDone || reserved < window; };
            if (!mayPull()) {
                ++workersWaiting;
                workersMayPull.wait(guard, mayPull);
                --workersWaiting;
            }
            if (stopping || sourceDone)
                break;
            // A few records per turn, so that the threads do not queue at
            // the source's lock, nor at this one, for every record.
            const std::size_t take = std::min(pullBatch, window - reserved);
            pullBatch = std::min(pullBatch * 2, kPullBatch);
            reserved += take;
            guard.unlock();
            std::vector<MergeResult> taken;
            bool more = true;
            std::exception_ptr sourceFailure;
            {
                const std::lock_guard pulling(sourceLock);
                try {
                    taken.reserve(take);
                    more = !sourceEnded;
                    while (more && taken.size() < take) {
                        MergeResult result;
                        more = source(result.record);
                        if (!more)
                            break;
                        result.number = ++pulled;
                        taken.push_back(std::move(result));
                    }
                } catch (...) {
                    sourceFailure = std::current_exception();
                    more = false;
                }
                if (!more)
                    sourceEnded = true;
            }
            // Rendered without the lock; a record that cannot be prepared
            // ends the batch (the ones after it are not delivered).
            std::size_t rendered = 0;
            std::exception_ptr unprepared;
            std::exception_ptr failed;
            for (MergeResult& result : taken) {
                try {
                    if (options.prepare) {
                        try {
                            options.prepare(result.record);
                        } catch (...) {
                            unprepared = std::current_exception();
                            break;
                        }
                    }
                    renderer.Render(result);
                    if (options.inspect)
                        options.inspect(result);
                } catch (...) {
                    failed = std::current_exception();
                    break;
                }
                ++rendered;
            }
            guard.lock();
            reserved -= take - taken.size();
            if (!more) {
                sourceDone = true;
                if (sourceFailure && !sourceRaised)
                    sourceRaised = sourceFailure;
            }
            if (failed) {
                if (!raised)
                    raised = failed;
                stopping = true;
                break;
            }
            if (unprepared && taken[rendered].number < cutAt) {
                // Nothing from here on is delivered, nor pulled.
                cutAt = taken[rendered].number;
                cutRaised = unprepared;
                sourceDone = true;
                nextIsReady.notify_one();
            }
            bool nextCame = false;
            for (std::size_t i = 0; i < taken.size(); ++i) {
                const std::size_t number = taken[i].number;
                if (i >= rendered || number >= cutAt) {
                    --reserved; // never delivered
                    continue;
                }
                nextCame = nextCame || number == nextToDeliver;
                ready.emplace(number, std::move(taken[i]));
            }
            if (nextCame && delivererWaiting)
                nextIsReady.notify_one();
            if (stopping)
                break;
        }
        --running;
        // The others may wait for a slot that no delivery will free now.
        workersMayPull.notify_all();
        nextIsReady.notify_one();
    };

    std::vector<std::thread> pool;
    try {
        pool.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            pool.emplace_back(work);
    } catch (...) {
        {
            const std::lock_guard guard(lock);
            stopping = true;
            running -= threads - static_cast<unsigned>(pool.size());
        }
        workersMayPull.notify_all();
        for (std::thread& thread : pool)
            thread.join();
        throw;
    }

    MergeOutcome outcome;
    {
        std::unique_lock guard(lock);
        const auto mayDeliver = [&] {
            return ready.count(nextToDeliver) > 0 || running == 0 || stopping ||
                   nextToDeliver >= cutAt;
        };
        std::vector<MergeResult> due;
        for (;;) {
            delivererWaiting = true;
            nextIsReady.wait(guard, mayDeliver);
            delivererWaiting = false;
            if (stopping)
                break;
            // Every result that is next in order, taken at once: one turn
            // of the lock and one wake-up of the workers for all of them.
            for (auto next = ready.begin();
                 next != ready.end() && next->first == nextToDeliver + due.size() &&
                 next->first < cutAt;
                 next = ready.erase(next))
                due.push_back(std::move(next->second));
            if (due.empty())
                break;
            guard.unlock();
            bool goOn = true;
            std::exception_ptr failed;
            std::size_t delivered = 0;
            for (MergeResult& result : due) {
                try {
                    goOn = deliver(result);
                } catch (...) {
                    failed = std::current_exception();
                    break;
                }
                ++delivered;
                if (!goOn)
                    break;
            }
            const std::size_t taken = due.size();
            due.clear();
            guard.lock();
            outcome.delivered += delivered;
            nextToDeliver += delivered;
            reserved -= taken; // those not delivered are dropped: the merge stops
            if (failed && !raised)
                raised = failed;
            if (failed || !goOn)
                break;
            if (workersWaiting > 0)
                workersMayPull.notify_all();
        }
        stopping = true;
        workersMayPull.notify_all();
    }
    for (std::thread& thread : pool)
        thread.join();
    // The earliest fault in record order: a record that could not be
    // prepared comes before the source's end.
    if (raised)
        std::rethrow_exception(raised);
    if (cutRaised)
        std::rethrow_exception(cutRaised);
    if (sourceRaised)
        std::rethrow_exception(sourceRaised);
    outcome.hr = failure;
    return outcome;
}

} // namespace tessmark

#endif // TESSMARK_INTERFACES_TESSMARKMERGE_H
