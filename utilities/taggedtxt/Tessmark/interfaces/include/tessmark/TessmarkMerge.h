// The host kit's merge: one template resolved once per record, on several
// threads, the results handed to the host in record order.
//
//   tessmark::MergeRecord   the documents of each stream of one record
//   tessmark::MergeResult   what one record rendered
//   tessmark::MergeOptions  the template, the shared streams, the threads
//   tessmark::Merge         pulls records, renders them, delivers the results
//
// Records are pulled from the host's source one at a time, as the threads
// need them, and at most `window` of them are pulled and not yet delivered:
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
    std::vector<SinkCall> calls;    // what the sink received, in order
    std::set<std::u16string> asked; // the streams the module asked the provider for
    MergeRecord record;             // the record itself, handed back
    std::vector<std::string> notes; // what MergeOptions::inspect added
};

/// Fills `record` with the next record and returns true, or returns false
/// when there are no more. Called by one thread at a time, never after it
/// returned false. An exception ends the merge after the records before it.
using MergeSource = std::function<bool(MergeRecord& record)>;
/// Receives each result, in record order, on the thread that called Merge.
/// Returning false stops the merge (records not yet delivered are dropped).
using MergeCallback = std::function<bool(MergeResult& result)>;

/// What a merge renders with, and how.
struct MergeOptions {
    std::u16string markup;                 // the template, resolved once per record
    std::optional<std::u16string> docPath; // the host document's path, or none
    bool captions = false;                 // mode 1: captions instead of values
    /// Streams every record shares: their blobs (see BuildBlob), by name.
    std::map<std::u16string, std::string> sharedBlobs;
    unsigned threads = 0;   // 0: one per core
    std::size_t window = 0; // records pulled and not yet delivered, at most; 0: 4 per thread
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
        const std::size_t length = blob ? blob->size() : 0;
        if (!buffer) {
            *size = static_cast<std::int32_t>(length);
            return S_OK;
        }
        if (!*buffer || *size < 0 || static_cast<std::size_t>(*size) < length)
            return E_INVALIDARG;
        if (length > 0)
            std::memcpy(*buffer, blob->data(), length);
        (*buffer)[length] = '\0';
        *size = static_cast<std::int32_t>(length);
        return S_OK;
    }

private:
    const std::map<std::u16string, std::string>& shared_;
};

/// One thread's component, kept across its records.
class MergeRenderer {
public:
    MergeRenderer(const Module& module, const MergeOptions& options)
        : module_(module), options_(options), provider_(options.sharedBlobs) {}

    /// Makes the component; its result code.
    HRESULT Start() {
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
        CallRecorder sink;
        result.hr = component_->ResolveTaggedText(
            options_.docPath ? options_.docPath->c_str() : nullptr, options_.markup.c_str(),
            options_.captions ? 1 : 0, &sink);
        result.beganOutput = sink.BeganOutput();
        result.calls = sink.Calls();
        result.asked = std::move(provider_.asked);
        provider_.asked.clear();
    }

private:
    const Module& module_;
    const MergeOptions& options_;
    MergeProvider provider_;
    ComPtr<ITaggedText> component_;
    ComPtr<ISourceDataCache> cache_;
};

} // namespace detail

/// Resolves `options.markup` once for each record `source` gives, on
/// `options.threads` threads, and hands each result to `deliver` in record
/// order. Returns once every record pulled is delivered (or the callback
/// stopped the merge). An exception from the source, the inspect hook or
/// the callback is raised again here, after every thread has ended; one
/// from the source comes after the records before it were delivered.
inline MergeOutcome Merge(const Module& module, const MergeOptions& options,
                          const MergeSource& source, const MergeCallback& deliver) {
    unsigned threads = options.threads;
    if (threads == 0)
        threads = std::thread::hardware_concurrency();
    if (threads == 0)
        threads = 1;
    const std::size_t window = options.window > 0 ? options.window : std::size_t{4} * threads;

    std::mutex lock; // guards everything below but the source
    std::condition_variable changed;
    std::mutex sourceLock; // the source is called by one thread at a time
    std::map<std::size_t, MergeResult> ready;
    std::size_t pulled = 0;   // numbers handed out so far (under sourceLock)
    std::size_t reserved = 0; // records being pulled or rendered or waiting
    std::size_t nextToDeliver = 1;
    unsigned running = threads;
    bool sourceDone = false;
    bool stopping = false;
    HRESULT failure = S_OK;
    std::exception_ptr raised;

    auto work = [&] {
        detail::MergeRenderer renderer(module, options);
        const HRESULT started = renderer.Start();
        std::unique_lock guard(lock);
        if (Failed(started)) {
            if (Succeeded(failure))
                failure = started;
            stopping = true;
        }
        for (;;) {
            changed.wait(guard, [&] { return stopping || sourceDone || reserved < window; });
            if (stopping || sourceDone)
                break;
            ++reserved;
            guard.unlock();
            MergeResult result;
            bool more = false;
            try {
                const std::lock_guard pulling(sourceLock);
                more = source(result.record);
                if (more)
                    result.number = ++pulled;
            } catch (...) {
                guard.lock();
                if (!raised)
                    raised = std::current_exception();
                sourceDone = true;
                --reserved;
                break;
            }
            if (!more) {
                guard.lock();
                sourceDone = true;
                --reserved;
                break;
            }
            try {
                renderer.Render(result);
                if (options.inspect)
                    options.inspect(result);
            } catch (...) {
                guard.lock();
                if (!raised)
                    raised = std::current_exception();
                stopping = true;
                break;
            }
            guard.lock();
            const std::size_t number = result.number;
            ready.emplace(number, std::move(result));
            changed.notify_all();
        }
        --running;
        changed.notify_all();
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
        changed.notify_all();
        for (std::thread& thread : pool)
            thread.join();
        throw;
    }

    MergeOutcome outcome;
    {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(
                guard, [&] { return ready.count(nextToDeliver) > 0 || running == 0 || stopping; });
            auto next = ready.find(nextToDeliver);
            if (next == ready.end() || stopping)
                break;
            MergeResult result = std::move(next->second);
            ready.erase(next);
            guard.unlock();
            bool goOn = false;
            try {
                goOn = deliver(result);
            } catch (...) {
                guard.lock();
                if (!raised)
                    raised = std::current_exception();
                stopping = true;
                break;
            }
            guard.lock();
            ++outcome.delivered;
            ++nextToDeliver;
            --reserved;
            if (!goOn)
                stopping = true;
            changed.notify_all();
        }
        stopping = true;
        changed.notify_all();
    }
    for (std::thread& thread : pool)
        thread.join();
    if (raised)
        std::rethrow_exception(raised);
    outcome.hr = failure;
    return outcome;
}

} // namespace tessmark

#endif // TESSMARK_INTERFACES_TESSMARKMERGE_H
