// Data-lookup elements against a scripted provider: fetch, cache, selection,
// alt texts, caption forms and malformed blobs, through the binary interface.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// Resolves small mark-up whose intstgxml elements look up data from a scripted provider, and
// compares the recorded sink calls with the expected ones. The fixture sets a provider on a new
// component for each test, Resolve runs one resolution and returns its calls, and TearDown checks
// that the module kept the protocol with the provider. The provider's fetch counts tell a lookup
// served from the cache from one that asked again. A table of faulty blobs at the end runs each
// fault through two lookups, the second showing what the first left cached.
constexpr std::int32_t kValues = 0;
constexpr std::int32_t kCaptions = 1;

const std::string kPeople = "<people><person><name>Ada</name></person>"
                            "<person><name>Grace</name></person>"
                            "<person><name>Edsger</name></person></people>";

class DataLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    }
    // However the provider misbehaved, the module kept the protocol.
    void TearDown() override {
        EXPECT_EQ(provider.Promises().Broken(), std::vector<std::string>{});
        EXPECT_EQ(provider.ReferenceCalls(), 0);
    }

    // Resolves `markup` and returns the sink calls after BeginOutput.
    std::vector<SinkCall> Resolve(const std::u16string& markup, std::int32_t mode = kValues,
                                  HRESULT* result = nullptr) {
        RecordingSink sink;
        const HRESULT hr = component->ResolveTaggedText(nullptr, markup.c_str(), mode, &sink);
        // Callers that care about the code pass a result pointer; for the others only the sink
        // calls count.
        if (result)
            *result = hr;
        std::vector<SinkCall> calls = sink.Calls();
        EXPECT_EQ(sink.Promises().Broken(), std::vector<std::string>{});
        EXPECT_FALSE(calls.empty());
        // The first call is dropped without being compared, so tests that check Begin record into
        // a sink of their own. The guard matters because erasing from an empty vector is
        // undefined, while the expectation above does not end the function.
        if (!calls.empty())
            calls.erase(calls.begin());
        return calls;
    }

    // Wraps the element in a body so that the lookup is not the document element, whose own result
    // would become the result of the whole call. A bare lookup that finds nothing returns S_FALSE,
    // as NothingFoundIsStillSuccessForTheWalk shows.
    static std::u16string Lookup(const std::u16string& attributes) {
        return u"<body><intstgxml " + attributes + u"/></body>";
    }

    // Declared first and so destroyed last: the component's code lives in this module and must
    // still be loaded when the component is released.
    tessmark::Module module{testkit::ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
    ScriptedProvider provider;
};

TEST_F(DataLookupTest, ThreeNodesGiveThreeRunsInTheElementsStyleFromOneFetch) {
    provider.Serve(u"people", tessmark::BuildBlob({kPeople}));
    // Starts as a failure code, so the S_OK checked below must come from the call itself.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(Lookup(u"style=\"S\" stream=\"people\" select=\"/people/person/name\""),
                      kValues, &hr),
              (std::vector{Text(u"Ada", u"S"), Text(u"Grace", u"S"), Text(u"Edsger", u"S")}));
    EXPECT_EQ(hr, S_OK);
    // One fetch is a size query followed by a fill, both made with the same path, which is why
    // Paths() holds two equal entries.
    EXPECT_EQ(provider.SizeCalls(), 1);
    EXPECT_EQ(provider.FillCalls(), 1);
    EXPECT_EQ(provider.Paths(), (std::vector<std::u16string>{u"TaggedTxtData", u"TaggedTxtData"}));
    EXPECT_EQ(provider.ReferenceCalls(), 0) << "the provider is borrowed";
}

// Two elements of one resolution and a third in a later one read different persons from the same
// stream, yet a single fetch serves all three.
TEST_F(DataLookupTest, LaterElementsAndResolutionsUseTheCache) {
    provider.Serve(u"people", tessmark::BuildBlob({kPeople}));
    EXPECT_EQ(Resolve(u"<body><intstgxml stream=\"people\" select=\"/people/person[1]/name\"/>"
                      u"<intstgxml stream=\"people\" select=\"/people/person[3]/name\"/></body>"),
              (std::vector{Text(u"Ada"), Text(u"Edsger")}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"people\" select=\"/people/person[2]/name\"")),
              (std::vector{Text(u"Grace")}));
    EXPECT_EQ(provider.Fetches(u"people"), 1);
}

TEST_F(DataLookupTest, FirstDocumentOfTheStreamThatYieldsTextWins) {
    provider.Serve(
        u"s", tessmark::BuildBlob({"<a><x>first</x></a>", "<a><y>second-y</y><x>second-x</x></a>",
                                   "<a><y>third-y</y></a>"}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a/y\"")), (std::vector{Text(u"second-y")}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a/x\"")), (std::vector{Text(u"first")}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a/*\"")), (std::vector{Text(u"first")}));
    EXPECT_EQ(provider.Fetches(u"s"), 1);
}

TEST_F(DataLookupTest, AltTextsAndFailedSelections) {
    // Both documents match /a/x, so a row that selects it must write "1" alone.
    provider.Serve(u"s", tessmark::BuildBlob({"<a><x>1</x></a>", "<a><x>2</x></a>"}));
    struct AltCase {
        // Goes into the trace, so a failure tells which row it belongs to.
        const char* name;
        std::u16string attributes;
        std::vector<SinkCall> expected;
    };
    const AltCase cases[] = {
        {"nothing selected writes alt", u"stream=\"s\" select=\"/a/none\" alt=\"-\"", {Text(u"-")}},
        {"empty alt writes one space", u"stream=\"s\" select=\"/a/none\" alt=\"\"", {Text(u" ")}},
        {"no alt writes nothing", u"stream=\"s\" select=\"/a/none\"", {}},
        {"rejected expression writes alt",
         u"stream=\"s\" select=\"/a/[\" alt=\"bad\"",
         {Text(u"bad")}},
        {"undeclared prefix is rejected",
         u"stream=\"s\" select=\"/q:a\" alt=\"bad\"",
         {Text(u"bad")}},
        {"a non-node-set result is rejected",
         u"stream=\"s\" select=\"/a/x + 1\" alt=\"n\"",
         {Text(u"n")}},
        {"relative path selects nothing",
         u"stream=\"s\" select=\"a/x\" alt=\"rel\"",
         {Text(u"rel")}},
        // From the document element each of these would select x or a itself;
        // an expression that does not begin with a slash is not run at all.
        {"relative child step", u"stream=\"s\" select=\"x\" alt=\"rel\"", {Text(u"rel")}},
        {"the context node", u"stream=\"s\" select=\".\" alt=\"rel\"", {Text(u"rel")}},
        {"relative text step", u"stream=\"s\" select=\"x/text()\" alt=\"rel\"", {Text(u"rel")}},
        {"relative descendant axis",
         u"stream=\"s\" select=\"descendant::x\" alt=\"rel\"",
         {Text(u"rel")}},
        {"begins with a parenthesis",
         u"stream=\"s\" select=\"(/a/x)\" alt=\"rel\"",
         {Text(u"rel")}},
        {"begins with a space", u"stream=\"s\" select=\" /a/x\" alt=\"rel\"", {Text(u"rel")}},
        {"relative and no alt writes nothing", u"stream=\"s\" select=\"x\"", {}},
        {"no stream attribute finds nothing", u"select=\"/a/x\" alt=\"none\"", {Text(u"none")}},
        {"alt carries the element's style",
         u"style=\"S\" stream=\"s\" select=\"/z\" alt=\"-\"",
         {Text(u"-", u"S")}},
        {"an attribute's value", u"stream=\"s\" select=\"/a/x/text()\"", {Text(u"1")}},
    };
    // The rows share one component and its cache: the first row fetches the stream, and the rest,
    // rejected expressions included, must add no fetch.
    for (const AltCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Resolve(Lookup(c.attributes)), c.expected);
    }
    EXPECT_EQ(provider.Fetches(u"s"), 1);
}

TEST_F(DataLookupTest, NothingFoundIsStillSuccessForTheWalk) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a/>"}));
    // E_FAIL is negative while S_FALSE is a success code, so the check below also proves that an
    // empty lookup does not turn into an error.
    HRESULT hr = E_FAIL;
    EXPECT_EQ(Resolve(u"<intstgxml stream=\"s\" select=\"/a/x\"/>", kValues, &hr),
              std::vector<SinkCall>{});
    EXPECT_EQ(hr, S_FALSE) << "the document element's own result";
}

// The expression is never run because it does not begin with a slash, but the stream is fetched
// all the same, so a relative path does not spare the provider a call.
TEST_F(DataLookupTest, RelativePathStillAsksTheProviderOnce) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a><x>1</x></a>"}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"a/x\" alt=\"rel\"")),
              (std::vector{Text(u"rel")}));
    EXPECT_EQ(provider.Fetches(u"s"), 1);
}

TEST_F(DataLookupTest, AttributeAndEmptyNodes) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a id=\"A7\"><e/></a>"}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a/@id\"")), (std::vector{Text(u"A7")}));
    // An empty element has an empty text, which counts as found.
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a/e\" alt=\"-\"")), (std::vector{Text(u"")}));
}

// Uses a second component, as the fixture's already has a provider, and a sink of its own, so that
// Begin is compared as well.
TEST_F(DataLookupTest, NoProviderWritesAlt) {
    tessmark::ComPtr<ITaggedText> bare = testkit::NewComponent(module);
    RecordingSink sink;
    EXPECT_EQ(bare->ResolveTaggedText(nullptr, u"<intstgxml stream=\"s\" select=\"/a\" alt=\"-\"/>",
                                      kValues, &sink),
              S_FALSE);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"-")}));
}

TEST_F(DataLookupTest, NullProviderKeepsTheOneSetBefore) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a>kept</a>"}));
    EXPECT_EQ(component->SetSourceDataProvider(nullptr), E_INVALIDARG);
    // The rejected null must not have cleared the provider: this stream has not been fetched
    // before, so "kept" can come only from asking the provider set in SetUp.
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a\"")), (std::vector{Text(u"kept")}));
}

// The two streams differ only in case. One fetch for each, with its own text, shows that neither
// the provider call nor the cache key folds case.
TEST_F(DataLookupTest, StreamKeysAreCaseSensitive) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a>lower</a>"}));
    provider.Serve(u"S", tessmark::BuildBlob({"<a>upper</a>"}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a\"")), (std::vector{Text(u"lower")}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"S\" select=\"/a\"")), (std::vector{Text(u"upper")}));
    EXPECT_EQ(provider.Fetches(u"s"), 1);
    EXPECT_EQ(provider.Fetches(u"S"), 1);
}

// On Windows the records are in the ANSI code page instead (tests/win32).
#ifndef _WIN32
TEST_F(DataLookupTest, RecordTextsAreUtf8) {
    // The first record holds sequences of two, three and four bytes, the last of which becomes a
    // surrogate pair in UTF-16. In the second, 0xFF can never occur in UTF-8 and 0xC3 lacks its
    // continuation byte, so each gives one U+FFFD, and the parenthesis after them is kept.
    provider.Serve(u"s", tessmark::BuildBlob({"<a>Zo\xC3\xAB \xE2\x9C\x93 \xF0\x9D\x84\x9E</a>",
                                              "<b>bad\xFF\xC3(</b>"}));
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/a\"")),
              (std::vector{Text(u"Zo\u00EB \u2713 \U0001D11E")}));
    // An ill-formed sequence becomes U+FFFD.
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" select=\"/b\"")),
              (std::vector{Text(u"bad\uFFFD\uFFFD(")}));
}
#endif

// A caption is made from the select text alone: whatever follows the last slash. A final attribute
// step is written as three runs, the owning element, a backslash and the attribute's name, unless
// there is no owner, as in /@id. An @ inside a predicate is not such a step, so line[@n='1'] stays
// whole, and a trailing slash leaves an empty text. The alt "x" never appears.
TEST_F(DataLookupTest, CaptionFormsOfTheSelectExpression) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a/>"}));
    struct CaptionCase {
        const char16_t* select;
        std::vector<SinkCall> expected;
    };
    const CaptionCase cases[] = {
        {u"/orders/order/total", {Text(u"total", u"S")}},
        {u"/orders/order/@id", {Text(u"order", u"S"), Text(u"\\", u"S"), Text(u"id", u"S")}},
        {u"/@id", {Text(u"id", u"S")}},
        {u"name", {Text(u"name", u"S")}},
        {u"/orders/", {Text(u"", u"S")}},
        {u"/orders/order[2]/line[@n='1']", {Text(u"line[@n='1']", u"S")}},
    };
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(Narrow(c.select));
        EXPECT_EQ(Resolve(Lookup(u"style=\"S\" stream=\"s\" alt=\"x\" select=\"" +
                                 std::u16string(c.select) + u"\""),
                          kCaptions),
                  c.expected);
    }
    EXPECT_EQ(Resolve(Lookup(u"stream=\"s\" alt=\"x\""), kCaptions), std::vector<SinkCall>{})
        << "an element without select has no caption";
    EXPECT_EQ(provider.SizeCalls(), 0) << "caption mode consults neither cache nor provider";
}

// A sink that, at its first run, resolves other mark-up on the same component
// (a call back in on the same thread).
class ReenteringSink : public RecordingSink {
public:
    // The pointer is borrowed: the test's component must outlive the sink.
    explicit ReenteringSink(ITaggedText* component) : component_(component) {}
    HRESULT AppendText(const char16_t* text, const char16_t* style) override {
        // The outer run is recorded before the inner call starts, so the order of the outer calls
        // stays as the component made them.
        const HRESULT hr = RecordingSink::AppendText(text, style);
        if (!reentered_) {
            // Limits the call back in to the first run. The inner call gets a mode, a body style
            // and a sink of its own, so anything it leaked would show in the outer runs that
            // follow.
            reentered_ = true;
            RecordingSink inner;
            component_->ResolveTaggedText(nullptr, u"<body style=\"inner\">i</body>", 0, &inner);
        }
        return hr;
    }

private:
    ITaggedText* component_;
    bool reentered_ = false;
};

// The call back in happens after node "1", in the middle of writing one lookup's nodes. The
// element has no style of its own, so "2" and "3" must still carry the body's "B" and not "inner".
TEST_F(DataLookupTest, ACallBackInFromTheSinkLeavesTheNodesStyleIntact) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a><b>1</b><b>2</b><b>3</b></a>"}));
    ReenteringSink sink(component.get());
    EXPECT_EQ(component->ResolveTaggedText(
                  nullptr, u"<body style=\"B\"><intstgxml stream=\"s\" select=\"/a/b\"/></body>",
                  kValues, &sink),
              S_OK);
    EXPECT_EQ(sink.Calls(),
              (std::vector{Begin(), Text(u"1", u"B"), Text(u"2", u"B"), Text(u"3", u"B")}));
}

// The call back in happens at "o", before the lookup is reached. If the inner call's value mode
// stayed in force, that lookup, having neither stream nor alt, would write nothing instead of its
// caption "c".
TEST_F(DataLookupTest, ACallBackInFromTheSinkLeavesTheOuterModeAndBodyStyle) {
    ReenteringSink sink(component.get());
    EXPECT_EQ(component->ResolveTaggedText(nullptr,
                                           u"<body style=\"B\">o<intstgxml select=\"/a/c\"/>"
                                           u"<p/>t</body>",
                                           kCaptions, &sink),
              S_OK);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"o", u"B"), Text(u"c", u"B"),
                                         Paragraph(u"B"), Text(u"t", u"B")}))
        << "the inner value-mode call with its own body style changes nothing outside it";
}

TEST_F(DataLookupTest, ClearingTheCacheMakesEveryComponentFetchAgain) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a>v</a>"}));
    // A second component of the same module with its own provider and text, so the clear is seen
    // to reach components other than the fixture's.
    tessmark::ComPtr<ITaggedText> other = testkit::NewComponent(module);
    ScriptedProvider otherProvider;
    otherProvider.Serve(u"s", tessmark::BuildBlob({"<a>w</a>"}));
    other->SetSourceDataProvider(&otherProvider);
    const std::u16string markup = Lookup(u"stream=\"s\" select=\"/a\"");
    RecordingSink sink;

    // Each round ends with a clear, so the fetch count must equal the round number: 1 in the
    // first, and 2 in the second, where a cache left in place would keep it at 1.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_EQ(Resolve(markup), (std::vector{Text(u"v")}));
        EXPECT_EQ(other->ResolveTaggedText(nullptr, markup.c_str(), kValues, &sink), S_OK);
        EXPECT_EQ(provider.Fetches(u"s"), round);
        EXPECT_EQ(otherProvider.Fetches(u"s"), round);
        EXPECT_EQ(module.ClearSourceDataCache(), S_OK);
    }
}

// Each malformed or misbehaving fetch: what the first lookup writes, and
// whether the records before the fault stayed cached for the second.
struct BlobCase {
    // Also the source of the test's name, so it must stay unique after its punctuation is replaced
    // below.
    const char* name;
    std::string blob;
    // An empty script leaves the provider serving the blob as it is.
    ScriptedProvider::Script script;
    std::vector<SinkCall> first;
    std::vector<SinkCall> second;
    // 1 means the first fetch left a document in the cache; 2 means it left nothing, so the second
    // lookup had to ask again.
    int fetches; // after both lookups
};

// Takes SetUp and TearDown from the fixture, so each row gets a new component with an empty cache
// and its own protocol check.
class MalformedBlobTest : public DataLookupTest, public ::testing::WithParamInterface<BlobCase> {};

using Script = ScriptedProvider::Script;

// Starts from a default script and lets the setter change it, so a table row can name just the
// fields it needs inside an initializer.
template <typename Setter> Script With(Setter set) {
    Script script;
    set(script);
    return script;
}

// Must stay above the table: objects at namespace scope in one file are initialized in order of
// definition, and the rows copy this blob and use its size.
const std::string kGood = tessmark::BuildBlob({"<a>good</a>"});

// A fault before any record is parsed leaves nothing cached: both lookups write the alt and two
// fetches are made. A fault after a good record fails the lookup that fetched, which writes the
// alt, but the good record stays, so the second lookup writes "good" without another fetch. A size
// raised by 64 during the fill changes nothing, while one cut to two bytes into the second record
// counts as a fault after the first.
const BlobCase kBlobCases[] = {
    {"well-formed", kGood, {}, {Text(u"good")}, {Text(u"good")}, 1},
    {"size 0", "", {}, {Text(u"-")}, {Text(u"-")}, 2},
    {"negative size",
     kGood,
     With([](Script& s) { s.sizeReport = -5; }),
     {Text(u"-")},
     {Text(u"-")},
     2},
    {"size query fails",
     kGood,
     With([](Script& s) { s.sizeResult = E_FAIL; }),
     {Text(u"-")},
     {Text(u"-")},
     2},
    {"fill fails",
     kGood,
     With([](Script& s) { s.fillResult = E_FAIL; }),
     {Text(u"-")},
     {Text(u"-")},
     2},
    {"fill nulls the pointer",
     kGood,
     With([](Script& s) { s.fillNullsPointer = true; }),
     {Text(u"-")},
     {Text(u"-")},
     2},
    {"fill replaces the pointer",
     kGood,
     With([](Script& s) { s.fillReplacesPointer = true; }),
     {Text(u"-")},
     {Text(u"-")},
     2},
    // The fetch succeeds without a record, so the search after it fails: the
    // lookup's failure writes the alt and then the element's literal fallback.
    {"fill leaves size 0: nothing parsed",
     kGood,
     With([](Script& s) { s.fillSize = 0; }),
     {Text(u"-"), Text(u"<"), Text(u"intstgxml"), Text(u"/>")},
     {Text(u"-"), Text(u"<"), Text(u"intstgxml"), Text(u"/>")},
     2},
    {"provider grows the size in its fill",
     kGood,
     With([](Script& s) { s.fillSize = static_cast<std::int32_t>(kGood.size()) + 64; }),
     {Text(u"good")},
     {Text(u"good")},
     1},
    {"provider shrinks the size into the second record",
     kGood + tessmark::BuildBlob({"<b/>"}),
     With([](Script& s) { s.fillSize = static_cast<std::int32_t>(kGood.size()) + 2; }),
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"truncated length field after a good record",
     kGood + std::string("\x05\x00", 2),
     {},
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"1 trailing byte", kGood + "x", {}, {Text(u"-")}, {Text(u"good")}, 1},
    {"3 trailing bytes", kGood + "xyz", {}, {Text(u"-")}, {Text(u"good")}, 1},
    {"length past the end", kGood + RawRecord(100, "<b/>"), {}, {Text(u"-")}, {Text(u"good")}, 1},
    {"length 0",
     kGood + RawRecord(0, "") + tessmark::BuildBlob({"<c/>"}),
     {},
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"record without NUL inside its length",
     kGood + RawRecord(4, "<b/>"),
     {},
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"record not well-formed",
     kGood + tessmark::BuildBlob({"<a>open"}),
     {},
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"second record fails, first is used later",
     tessmark::BuildBlob({"<a>good</a>", "<a"}),
     {},
     {Text(u"-")},
     {Text(u"good")},
     1},
    {"huge reported size, failing fill",
     kGood,
     With([](Script& s) {
         // The largest size an int32 can report. The fill fails as well, so the row ends like the
         // other failed fills, with nothing cached.
         s.sizeReport = INT32_MAX;
         s.fillResult = E_FAIL;
     }),
     {Text(u"-")},
     {Text(u"-")},
     2},
};

TEST_P(MalformedBlobTest, ReadsNothingOutsideTheBufferAndKeepsEarlierRecords) {
    const BlobCase& c = GetParam();
    provider.Serve(u"s", c.blob);
    // Must come before the first lookup, since that is the one that fetches.
    provider.SetScript(c.script);
    const std::u16string markup = Lookup(u"stream=\"s\" select=\"/a\" alt=\"-\"");
    EXPECT_EQ(Resolve(markup), c.first);
    // The same mark-up again on the same component, so any difference from the first answer comes
    // from what the fetch left in the cache.
    EXPECT_EQ(Resolve(markup), c.second);
    EXPECT_EQ(provider.Fetches(u"s"), c.fetches);
}

INSTANTIATE_TEST_SUITE_P(Blobs, MalformedBlobTest, ::testing::ValuesIn(kBlobCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name and rejects duplicates, so every other character
                             // becomes an underscore: "size 0" turns into "size_0".
                             std::string name;
                             // The cast is needed because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

} // namespace
