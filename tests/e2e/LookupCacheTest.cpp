// What the source-data cache remembers between resolutions (the documents of
// each stream, what an expression selected in them) never shows: every
// resolution writes what a fresh component would.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Resolves look-ups again and again on one component while the provider's data, the expression,
// the mode or the document path changes, and compares the written texts with literal results.
// Lookup builds the mark-up and Resolve flattens the sink calls into one string. Data served after
// a stream has been cached shows only once ClearSourceDataCache has run, so the order of serving,
// resolving and clearing is the substance of these tests.
class LookupCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
        component->SetSourceDataProvider(&provider);
    }

    // The texts of the runs, each followed by "|".
    std::u16string Resolve(const std::u16string& markup, const char16_t* docPath = nullptr,
                           std::int32_t mode = 0) {
        testkit::RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(docPath, markup.c_str(), mode, &sink), S_OK);
        std::u16string runs;
        for (const tessmark::SinkCall& call : sink.Calls()) {
            // Calls without a text, such as paragraphs, are skipped. The bar keeps runs apart: "1"
            // and "2" give "1|2|", while a single "12" gives "12|".
            if (call.text)
                runs += *call.text + u"|";
        }
        return runs;
    }

    // Both arguments are pasted into attributes unescaped, so callers write XML escapes
    // themselves: "&gt;" reaches the expression as ">".
    static std::u16string Lookup(const std::u16string& stream, const std::u16string& select) {
        return u"<body><intstgxml stream=\"" + stream + u"\" select=\"" + select +
               u"\" alt=\"none\"/></body>";
    }

    tessmark::Module module{testkit::ModulePath()};
    tessmark::MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> component;
};

TEST_F(LookupCacheTest, TheSameMarkupAgainWritesTheSameTexts) {
    provider.ServeRecords(u"s", {"<r><v>1</v><v>2</v></r>", "<r><v>3</v></r>"});
    // In the first record 1 fails the test and 2 passes. The 3 in the second record would pass as
    // well, but the first record that yields anything ends the search, hence "2|".
    const std::u16string markup = Lookup(u"s", u"/r/v[. &gt; 1]");
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(Resolve(markup), u"2|") << "round " << round;
    EXPECT_EQ(Resolve(Lookup(u"s", u"/r/v[. &gt; 2]")), u"3|")
        << "another expression: the first document yields nothing, the second answers";
    EXPECT_EQ(Resolve(Lookup(u"s", u"/r/v[. &gt; 2]")), u"3|");
}

TEST_F(LookupCacheTest, AClearBetweenResolutionsShowsTheNewData) {
    provider.ServeRecords(u"s", {"<r>old</r>"});
    const std::u16string markup = Lookup(u"s", u"/r");
    EXPECT_EQ(Resolve(markup), u"old|");
    // This changes only what the provider would answer; the component still holds the document it
    // fetched before.
    provider.ServeRecords(u"s", {"<r>new</r>"});
    EXPECT_EQ(Resolve(markup), u"old|") << "cached until the host clears";
    EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
    EXPECT_EQ(Resolve(markup), u"new|");
}

TEST_F(LookupCacheTest, AFailingExpressionIsPassedOverEveryTime) {
    provider.ServeRecords(u"s", {"<r><v>1</v></r>"});
    // Three ways to fail: a syntax error, a prefix that is not declared, and a result that is a
    // number instead of nodes. The second round meets whatever the first left in the cache.
    for (const char16_t* select : {u"/r/[", u"/p:r", u"count(/r)"}) {
        for (int round = 0; round < 2; ++round)
            EXPECT_EQ(Resolve(Lookup(u"s", select)), u"none|") << tessmark::ToUtf8(select);
    }
    EXPECT_EQ(Resolve(Lookup(u"s", u"/r/v")), u"1|") << "the document itself is still served";
}

TEST_F(LookupCacheTest, TheSameMarkupWithAnotherModeOrDocumentPath) {
    provider.ServeRecords(u"s", {"<r><v>1</v></r>"});
    // The look-up depends on the mode alone and the document name on the path as well, so a stale
    // result of either kind would show in the runs.
    const std::u16string markup =
        u"<body><intstgxml stream=\"s\" select=\"/r/v\"/><docname/></body>";
    EXPECT_EQ(Resolve(markup, u"C:\\a\\one.doc"), u"1|one.doc|");
    // The same mark-up now gives "v" in place of the value "1", and the name field needs no path.
    // The next call goes back to values with another path.
    EXPECT_EQ(Resolve(markup, nullptr, 1), u"v|Document Name|") << "captions";
    EXPECT_EQ(Resolve(markup, u"C:\\b\\two.doc"), u"1|two.doc|");
}

TEST_F(LookupCacheTest, AStreamServedAfterALookupMissedIsFetchedLater) {
    const std::u16string markup = Lookup(u"late", u"/r");
    EXPECT_EQ(Resolve(markup), u"none|");
    provider.ServeRecords(u"late", {"<r>here</r>"});
    EXPECT_EQ(Resolve(markup), u"here|")
        << "nothing was cached for the stream, so it is asked again";
}

TEST_F(LookupCacheTest, ManyStreamsEachFindTheirOwnDocumentsInOrder) {
    // Stream "s7" holds 7 under a in its first record and "7b" under b in its second, so a mix-up
    // of streams or records changes the text.
    constexpr int kStreams = 2000;
    for (int i = 0; i < kStreams; ++i) {
        const std::string n = std::to_string(i);
        provider.ServeRecords(tessmark::ToUtf16("s" + n),
                              {"<r><a>" + n + "</a></r>", "<r><b>" + n + "b</b></r>"});
    }
    for (int i = 0; i < kStreams; ++i) {
        const std::u16string n = tessmark::ToUtf16(std::to_string(i));
        // An ASSERT, so that one fault does not produce up to 2000 failures.
        ASSERT_EQ(Resolve(Lookup(u"s" + n, u"/r/a")), n + u"|");
    }
    // Goes back from stream 1999 in steps of 97 down to 59, 21 streams in all, once every stream
    // has been looked up.
    for (int i = kStreams - 1; i >= 0; i -= 97) {
        const std::u16string n = tessmark::ToUtf16(std::to_string(i));
        EXPECT_EQ(Resolve(Lookup(u"s" + n, u"/r/b")), n + u"b|") << "the stream's second record";
        // The path matches an element in both records; stream 1999 must give "1999|", not
        // "1999b|".
        EXPECT_EQ(Resolve(Lookup(u"s" + n, u"/r/*")), n + u"|")
            << "the first record that answers wins";
    }
}

} // namespace
