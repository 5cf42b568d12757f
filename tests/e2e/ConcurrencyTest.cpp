// A multi-threaded host: components created, used and released on several
// threads at once, the clear export running while others resolve, and clears
// from inside a callback. Run under ThreadSanitizer and AddressSanitizer too.
#include "kit/ModuleLoader.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Uses one loaded module from several threads while each worker keeps a component, provider and
// sink of its own. Record(n) and Expected(n) tie a worker's data to its number, so text from
// another worker's stream shows up as a mismatch. Workers count mismatches in atomics that the
// test checks after joining them. Hooks on the sink place a cache clear at an exact point of a
// running resolution, and the last test destroys the module while its workers are still alive.
constexpr int kThreads = 8;

// Records one resolution at a time; may run a hook after each text run.
class TextCollector final : public tessmark::CallRecorder {
public:
    // Starts each resolution with an empty record, so one sink can serve many rounds and Text()
    // holds the current one alone.
    HRESULT BeginOutput() override {
        Clear();
        return CallRecorder::BeginOutput();
    }
    HRESULT AppendText(const char16_t* run, const char16_t* style) override {
        const HRESULT hr = CallRecorder::AppendText(run, style);
        // The hook runs after the run is recorded, so Text() already includes it, and still inside
        // ResolveTaggedText, on the resolving thread.
        if (onText)
            onText();
        return hr;
    }
    std::u16string Text() const { return PlainText(); }

    std::function<void()> onText;
};

// An element's text, an attribute's value, a paragraph and an element written out literally. The
// alt "?" makes a lookup that finds nothing visible in the output instead of leaving a gap.
const char16_t* const kLookups =
    u"<body><intstgxml stream=\"s\" select=\"/r/name\" alt=\"?\"/>-"
    u"<intstgxml stream=\"s\" select=\"/r/@id\" alt=\"?\"/><p/><b>x</b></body>";

std::string Record(int n) {
    return "<r id=\"" + std::to_string(n) + "\"><name>n" + std::to_string(n) + "</name></r>";
}

// For n = 5 this is "n5-5", a line end, then "<b>x</b>x": the b element comes out as literal
// mark-up, followed by its text once more.
std::u16string Expected(int n) {
    return u"n" + tessmark::ToUtf16(std::to_string(n)) + u"-" +
           tessmark::ToUtf16(std::to_string(n)) + u"\n<b>x</b>x";
}

class ConcurrencyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module.IsLoaded()) << module.Error(); }

    tessmark::ComPtr<ITaggedText> Create() { return testkit::NewComponent(module); }

    // Resolves `rounds` times on a component of its own with a stream that
    // holds Record(n); counts every output that differs from Expected(n).
    void ResolveRepeatedly(int n, int rounds, std::atomic<int>& wrong) {
        tessmark::ComPtr<ITaggedText> component = Create();
        tessmark::MemoryProvider provider;
        provider.ServeRecords(u"s", {Record(n)});
        component->SetSourceDataProvider(&provider);
        TextCollector sink;
        for (int i = 0; i < rounds; ++i) {
            // A failed call and a wrong text count alike, one per round, so the total is the
            // number of bad rounds over all workers.
            if (component->ResolveTaggedText(nullptr, kLookups, 0, &sink) != S_OK ||
                sink.Text() != Expected(n))
                ++wrong;
        }
    }

    tessmark::Module module{testkit::ModulePath()};
};

TEST_F(ConcurrencyTest, ComponentsAreCreatedAndReleasedOnEightThreadsAtOnce) {
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<tessmark::ComPtr<ITaggedText>> kept;
            for (int i = 0; i < 3000; ++i) {
                auto [hr, component] = module.CreateComponent();
                if (hr != S_OK)
                    ++failures;
                kept.push_back(std::move(component));
                // The remainder is taken before it is added to begin(), so the index stays within
                // the vector: at i = 32 and t = 1 there are 33 entries and 225 % 33 removes entry
                // 27.
                if (kept.size() > 32) // release from the middle, not only the end
                    kept.erase(kept.begin() + (i * 7 + t) % kept.size());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);

    // The registry lost no entry: a clear still reaches every live component.
    std::vector<tessmark::ComPtr<ITaggedText>> live;
    // Sized up front, because the components keep pointers to these providers and a growing vector
    // would move them.
    std::vector<tessmark::MemoryProvider> providers(kThreads);
    TextCollector sink;
    for (int n = 0; n < kThreads; ++n) {
        live.push_back(Create());
        providers[n].ServeRecords(u"s", {Record(n)});
        live[n]->SetSourceDataProvider(&providers[n]);
        ASSERT_EQ(live[n]->ResolveTaggedText(nullptr, kLookups, 0, &sink), S_OK);
        // The first resolution has cached Record(n), so the new record can appear only in a
        // component that the clear reached and that then fetched again.
        providers[n].ServeRecords(u"s", {Record(100 + n)});
    }
    EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
    for (int n = 0; n < kThreads; ++n) {
        ASSERT_EQ(live[n]->ResolveTaggedText(nullptr, kLookups, 0, &sink), S_OK);
        EXPECT_EQ(sink.Text(), Expected(100 + n)) << "component " << n << " fetched again";
    }
}

TEST_F(ConcurrencyTest, ResolutionsWithLookupsRunOnEightThreadsAtOnce) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] { ResolveRepeatedly(t, 400, wrong); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ConcurrencyTest, ClearsWhileOthersResolveFreeNothingInUse) {
    std::atomic<int> wrong{0};
    std::atomic<bool> done{false};
    std::thread clearer([&] {
        // Clears run back to back until every resolving thread has been joined, so they overlap
        // the whole of their work.
        while (!done)
            EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
    });
    std::vector<std::thread> threads;
    // One thread fewer than kThreads, as the clearer is the eighth.
    for (int t = 0; t < kThreads - 1; ++t)
        threads.emplace_back([&, t] { ResolveRepeatedly(t, 400, wrong); });
    for (std::thread& thread : threads)
        thread.join();
    done = true;
    clearer.join();
    EXPECT_EQ(wrong.load(), 0) << "a clear never takes documents from a running lookup";
}

// The clear export, called on another thread while a resolution waits in its
// sink, returns at once; the resolution's next lookup sees the clear.
TEST_F(ConcurrencyTest, AClearDuringAResolutionTakesEffectAtItsNextLookup) {
    tessmark::ComPtr<ITaggedText> component = Create();
    tessmark::MemoryProvider provider;
    provider.ServeRecords(u"s", {"<v>old</v>"});
    component->SetSourceDataProvider(&provider);
    TextCollector sink;
    bool cleared = false;
    sink.onText = [&] {
        // Acts once, after the first lookup's run. The later runs, "," and "new", find cleared
        // already set.
        if (cleared || sink.Text() != u"old")
            return;
        // The new record is served before the clear, so whatever is fetched after the clear can
        // only be the new one.
        provider.ServeRecords(u"s", {"<v>new</v>"});
        std::thread other([&] { EXPECT_EQ(module.ClearSourceDataCache(), S_OK); });
        other.join(); // would never return if the clear waited for this call
        cleared = true;
    };
    const char16_t* markup =
        u"<body><intstgxml stream=\"s\" select=\"/v\"/>,<intstgxml stream=\"s\" select=\"/v\"/>"
        u"</body>";
    ASSERT_EQ(component->ResolveTaggedText(nullptr, markup, 0, &sink), S_OK);
    EXPECT_EQ(sink.Text(), u"old,new");
}

TEST_F(ConcurrencyTest, AClearFromTheRunningCallsOwnSinkTakesEffectAtOnce) {
    tessmark::ComPtr<ITaggedText> component = Create();
    tessmark::MemoryProvider provider;
    provider.ServeRecords(u"s", {"<v><a>1</a><a>2</a></v>"});
    component->SetSourceDataProvider(&provider);
    TextCollector sink;
    sink.onText = [&] {
        // True only after the first of the two selected nodes. The first lookup then still writes
        // its "2", while the lookup after the "|" fetches again and selects "3".
        if (sink.Text() == u"1") {
            provider.ServeRecords(u"s", {"<v><a>3</a></v>"});
            EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
        }
    };
    const char16_t* markup =
        u"<body><intstgxml stream=\"s\" select=\"/v/a\"/>|<intstgxml stream=\"s\" "
        u"select=\"/v/a\"/></body>";
    ASSERT_EQ(component->ResolveTaggedText(nullptr, markup, 0, &sink), S_OK);
    EXPECT_EQ(sink.Text(), u"12|3") << "the nodes already selected are still written";
}

TEST(ModuleUnload, ThreadsThatParsedAndSelectedOutliveTheModule) {
    // Each worker leaves its parser and XPath state behind in the module,
    // freed only when the thread ends: after the host has unloaded it.
    auto module = std::make_unique<tessmark::Module>(testkit::ModulePath());
    ASSERT_TRUE(module->IsLoaded()) << module->Error();
    std::mutex lock;
    std::condition_variable changed;
    int resolved = 0;
    bool unloaded = false;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            {
                // The inner block releases the component and destroys the sink before the worker
                // reports itself done, so no worker calls into the module once it may be unloaded.
                tessmark::ComPtr<ITaggedText> component = testkit::NewComponent(*module);
                tessmark::MemoryProvider provider;
                provider.ServeRecords(u"s", {Record(t)});
                component->SetSourceDataProvider(&provider);
                TextCollector sink;
                if (component->ResolveTaggedText(nullptr, kLookups, 0, &sink) != S_OK ||
                    sink.Text() != Expected(t))
                    ++wrong;
            }
            std::unique_lock held(lock);
            ++resolved;
            changed.notify_all();
            // Keeps the thread, and with it its thread-local state, alive until the module is
            // gone.
            changed.wait(held, [&] { return unloaded; });
        });
    }
    {
        std::unique_lock held(lock);
        // The number must equal the count of workers started above; with fewer workers the wait
        // would never end.
        changed.wait(held, [&] { return resolved == 4; });
        // Unloads while all four workers are parked in their wait. They can leave it only after
        // unloaded is set and the lock is given up.
        module.reset();
        unloaded = true;
        changed.notify_all();
    }
    // The workers end here, so their thread-exit cleanup runs after the unload, which is what this
    // test exercises.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
