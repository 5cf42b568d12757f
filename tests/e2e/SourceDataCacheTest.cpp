// ISourceDataCache, reached with QueryInterface from a component's
// ITaggedText: it empties that component's cache only, all of it or one
// stream, and is safe from a callback of the running call and from another
// thread while a call runs.
#include "kit/ModuleLoader.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using tessmark::ComPtr;
using tessmark::MemoryProvider;

// The reference that QueryInterface adds is adopted, not counted again, so the returned pointer
// releases it exactly once.
tessmark::ComPtr<ISourceDataCache> CacheOf(ITaggedText& component) {
    void* raw = nullptr;
    EXPECT_EQ(component.QueryInterface(IID_ISourceDataCache, &raw), S_OK);
    return tessmark::ComPtr<ISourceDataCache>::adopt(static_cast<ISourceDataCache*>(raw));
}

// Uses a fresh recorder for each call, so the returned text holds only that call's runs. The check
// is EXPECT_EQ because ASSERT_EQ cannot stand in a function that returns a value.
std::u16string Resolve(ITaggedText& component, const std::u16string& markup) {
    tessmark::CallRecorder sink;
    EXPECT_EQ(component.ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), S_OK);
    return sink.PlainText();
}

// The text shows per stream which data was used: "s2+t1" means stream s was read anew while t
// still came from the cache.
const std::u16string kTwoStreams = u"<body><intstgxml stream=\"s\" select=\"/r\" alt=\"-\"/>+"
                                   u"<intstgxml stream=\"t\" select=\"/r\" alt=\"-\"/></body>";

class SourceDataCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        first = testkit::NewComponent(module);
        second = testkit::NewComponent(module);
        ASSERT_TRUE(first && second);
        // Both components share one provider, so when they answer differently the difference comes
        // from their own caches.
        first->SetSourceDataProvider(&provider);
        second->SetSourceDataProvider(&provider);
        provider.ServeRecords(u"s", {"<r>s1</r>"});
        provider.ServeRecords(u"t", {"<r>t1</r>"});
    }

    // Changes only what the provider would serve next. A component that has already resolved both
    // streams keeps answering "s1+t1" until its cache is cleared.
    void ServeNewData() {
        provider.ServeRecords(u"s", {"<r>s2</r>"});
        provider.ServeRecords(u"t", {"<r>t2</r>"});
    }

    // Members are destroyed in reverse order, so both components are released before the provider
    // they point to and the module that made them.
    tessmark::Module module{testkit::ModulePath()};
    MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> first;
    tessmark::ComPtr<ITaggedText> second;
};

TEST_F(SourceDataCacheTest, IsOneObjectWithTheComponent) {
    tessmark::ComPtr<ISourceDataCache> cache = CacheOf(*first);
    ASSERT_TRUE(cache);
    void* back = nullptr;
    ASSERT_EQ(cache->QueryInterface(IID_ITaggedText, &back), S_OK);
    EXPECT_EQ(back, static_cast<void*>(first.get()));
    static_cast<ITaggedText*>(back)->Release();
    void* unknownFromCache = nullptr;
    void* unknownFromComponent = nullptr;
    ASSERT_EQ(cache->QueryInterface(IID_IUnknown, &unknownFromCache), S_OK);
    ASSERT_EQ(first->QueryInterface(IID_IUnknown, &unknownFromComponent), S_OK);
    // COM promises a stable pointer for IUnknown only, so identity is compared through it and not
    // through the two interface pointers.
    EXPECT_EQ(unknownFromCache, unknownFromComponent) << "one identity";
    static_cast<IUnknown*>(unknownFromCache)->Release();
    static_cast<IUnknown*>(unknownFromComponent)->Release();
    // One count: a reference through either interface keeps the component.
    ITaggedText* component = first.get();
    // Keeps the component alive by hand. The count goes from 2 (first and cache) to 3 here, to 2
    // after first.reset(), to 1 after cache.reset(), and the last Release must return 0. A
    // reference leaked above would make that check fail.
    component->AddRef();
    first.reset();
    EXPECT_EQ(Resolve(*component, kTwoStreams), u"s1+t1");
    cache.reset();
    EXPECT_EQ(component->Release(), 0u);
}

TEST_F(SourceDataCacheTest, AClearEmptiesThisComponentOnly) {
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s1+t1");
    EXPECT_EQ(Resolve(*second, kTwoStreams), u"s1+t1");
    // Must come after both components have resolved once, or there would be no old data in their
    // caches to tell from the new.
    ServeNewData();
    EXPECT_EQ(CacheOf(*first)->ClearSourceData(nullptr), S_OK);
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s2+t2");
    EXPECT_EQ(Resolve(*second, kTwoStreams), u"s1+t1") << "the other component keeps its cache";
}

TEST_F(SourceDataCacheTest, AStreamsClearLeavesTheOtherStreams) {
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s1+t1");
    ServeNewData();
    EXPECT_EQ(CacheOf(*first)->ClearSourceData(u"s"), S_OK);
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s2+t1");
    // Clearing a key that was never cached succeeds and touches nothing else: t still answers t1
    // although the provider now has t2.
    EXPECT_EQ(CacheOf(*first)->ClearSourceData(u"unknown"), S_OK);
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s2+t1");
    EXPECT_EQ(CacheOf(*first)->ClearSourceData(u"t"), S_OK);
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s2+t2");
}

// A sink that clears the component's cache from inside the call, after
// every run: the clear takes effect at once and nothing in use is freed.
class ClearingSink final : public tessmark::CallRecorder {
public:
    // Keeps the reference and the key pointer without copying, so both must outlive the sink. A
    // null key clears all streams.
    ClearingSink(ISourceDataCache& cache, const char16_t* key) : cache_(cache), key_(key) {}
    // Clears before recording, so `text` and `style` are read after the cache entry behind them
    // may have gone.
    HRESULT AppendText(const char16_t* text, const char16_t* style) override {
        (void)cache_.ClearSourceData(key_);
        return CallRecorder::AppendText(text, style);
    }

private:
    ISourceDataCache& cache_;
    const char16_t* key_;
};

TEST_F(SourceDataCacheTest, AClearFromTheRunningCallIsSafe) {
    // Several values in two records give clears in the middle of one lookup, and the second lookup
    // needs the same stream again after them.
    provider.ServeRecords(u"s", {"<r><v>1</v><v>2</v></r>", "<r><v>3</v></r>"});
    const std::u16string markup =
        u"<body><intstgxml stream=\"s\" select=\"/r/v\"/>+<intstgxml stream=\"s\" "
        u"select=\"/r/v\"/></body>";
    tessmark::ComPtr<ISourceDataCache> cache = CacheOf(*first);
    // The cast gives both list elements the type const char16_t*, without which the loop's list
    // type could not be deduced.
    for (const char16_t* key : {static_cast<const char16_t*>(nullptr), u"s"}) {
        ClearingSink sink(*cache, key);
        EXPECT_EQ(first->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), S_OK);
        // The second component's cache is never cleared, so its answer serves as the undisturbed
        // reference.
        EXPECT_EQ(sink.PlainText(), Resolve(*second, markup));
    }
}

TEST_F(SourceDataCacheTest, AClearFromAnotherThreadDuringCallsIsSafe) {
    tessmark::ComPtr<ISourceDataCache> cache = CacheOf(*first);
    std::atomic<bool> done{false};
    std::thread clearer([&] {
        while (!done.load()) {
            (void)cache->ClearSourceData(u"s");
            (void)cache->ClearSourceData(nullptr);
        }
    });
    // The served data stays the same, so a round must give this text whether it finds the cache
    // filled or just emptied.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(Resolve(*first, kTwoStreams), u"s1+t1") << "round " << i;
    // The flag must be set before the join, because the clearing thread loops until it sees it.
    done.store(true);
    clearer.join();
    EXPECT_EQ(cache->ClearSourceData(nullptr), S_OK);
    EXPECT_EQ(Resolve(*first, kTwoStreams), u"s1+t1");
}

} // namespace
