// Which failures are reported, where and how often, and what the host sees
// when a DOM read in a lookup fails. This suite replaces reportError with a
// recorder, and fails DOM operations through the adapter's fault hook.
#include "Tessmark/Tessmark.h"
#include "diagnostics/ErrorLog.h"
#include "kit/LinkedModule.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace tessmark;

using namespace testkit;

namespace {

struct Report {
    HRESULT hr;
    std::string file; // the reporting source file's name, without folders

    friend bool operator==(const Report&, const Report&) = default;
    friend void PrintTo(const Report& r, std::ostream* out) {
        *out << r.file << " 0x" << std::hex << static_cast<std::uint32_t>(r.hr);
    }
};

// Holds the reports in the order they were made. Resolve does not empty it, so a test with several
// resolutions must clear it between checks or expect the sum.
std::vector<Report> reports;

// The fault hook: fails `failing` once `passes` calls of it have gone through,
// and counts every operation.
const char* failing = nullptr;
int passes = 0;
std::map<std::string, int> calls;

HRESULT Hook(const char* operation) {
    // Counted before the fault is decided, so failed calls are included and the count also works
    // with no fault set.
    ++calls[operation];
    if (!failing || std::strcmp(operation, failing) != 0)
        return S_OK;
    // The counter drops on failing calls too, so the fault stays on once it starts. With passes =
    // 1 the first call sees 1 and succeeds, the second sees 0 and fails, and the third sees -1 and
    // fails.
    return passes-- > 0 ? S_OK : E_OUTOFMEMORY;
}

} // namespace

// The line number and the second argument are dropped, so expectations depend on the source file
// and the code but not on where in the file the report is made.
void diagnostics::reportError(HRESULT hr, const char*, const char* sourceFile, int) noexcept {
    // Cuts at the last forward slash, so "src/DataLookup.cpp" is recorded as "DataLookup.cpp". A
    // name without a slash is kept whole and a null one becomes an empty string.
    const char* slash = sourceFile ? std::strrchr(sourceFile, '/') : nullptr;
    reports.push_back({hr, slash ? slash + 1 : (sourceFile ? sourceFile : "")});
}

namespace {

class ReportSitesTest : public ::testing::Test {
protected:
    // The recorder and the hook's settings are globals that outlive a fixture, so they are reset
    // here before the hook goes in. Otherwise a fault left set by one test would strike in the
    // next.
    void SetUp() override {
        reports.clear();
        calls.clear();
        failing = nullptr;
        passes = 0;
        xmldom::SetFaultHookForTesting(Hook);
        component = testkit::NewComponent(LinkedModule());
        ASSERT_TRUE(component);
        component->SetSourceDataProvider(&provider);
    }
    void TearDown() override { xmldom::SetFaultHookForTesting(nullptr); }

    // Clears the sink first, so its calls belong to the latest resolution alone. The reports, the
    // operation counts and the fault settings carry over.
    HRESULT Resolve(const char16_t* markup, const char16_t* docPath = nullptr) {
        sink.Clear();
        return component->ResolveTaggedText(docPath, markup, 0, &sink);
    }
    const StorageCollection& Cache() {
        return static_cast<TaggedTextComponent*>(component.get())->SourceCache();
    }

    // The component is given this provider's address, so the provider is declared first: members
    // are destroyed in reverse order, and the component goes while the provider still exists.
    ScriptedProvider provider;
    RecordingSink sink;
    tessmark::ComPtr<ITaggedText> component;
};

constexpr const char16_t* kLookup =
    u"<body><intstgxml stream=\"s\" select=\"/a/b\" alt=\"-\"/></body>";

// The cases stop the lookup at different depths. Text already written stays in the sink: when the
// second "item" or the fifth "text" read fails, "1" has gone out and precedes the alt text. The
// body still returns S_OK, because a failed child does not fail its parent.
TEST_F(ReportSitesTest, ALookupFailureIsReportedByEachLevelThenAltAndFallback) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a><b>1</b><b>2</b></a>"}));
    struct Case {
        const char* operation;
        int passes;
        std::vector<SinkCall> written; // before the alt and the fallback
    };
    const Case cases[] = {
        {"length", 0, {}},         {"item", 0, {}},
        {"item", 1, {Text(u"1")}}, {"text", 3, {}}, // stream, select and alt read first
        {"text", 4, {Text(u"1")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " after " + std::to_string(c.passes));
        reports.clear();
        failing = c.operation;
        passes = c.passes;
        EXPECT_EQ(Resolve(kLookup), S_OK) << "the body's own result";
        failing = nullptr;
        std::vector<SinkCall> expected = {Begin()};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        // After the alt text the element itself is written as a fallback, in three separate calls.
        // The sink is compared call by call, so joining these pieces would fail the test.
        for (SinkCall call : {Text(u"-"), Text(u"<"), Text(u"intstgxml"), Text(u"/>")})
            expected.push_back(call);
        EXPECT_EQ(sink.Calls(), expected);
        EXPECT_EQ(reports, (std::vector<Report>{{E_OUTOFMEMORY, "DataLookup.cpp"},
                                                {E_OUTOFMEMORY, "DataLookup.cpp"},
                                                {E_OUTOFMEMORY, "RenderNode.cpp"}}));
    }
}

// Who reports depends on how far the record gets. The first two records are refused in
// XMLStgItem.cpp and the fetch reports the same code again; the empty record is reported by the
// fetch alone.
TEST_F(ReportSitesTest, BadRecordsAreReportedByTheCacheAndAgainByTheFetch) {
    provider.Serve(u"zero", RawRecord(0, ""));
    provider.Serve(u"bad", tessmark::BuildBlob({"<a>"}));
    provider.Serve(u"size", "");
    EXPECT_EQ(Resolve(u"<intstgxml stream=\"zero\" select=\"/a\"/>"), S_FALSE);
    EXPECT_EQ(reports, (std::vector<Report>{{E_INVALIDARG, "XMLStgItem.cpp"},
                                            {E_INVALIDARG, "FetchSourceData.cpp"}}));
    reports.clear();
    EXPECT_EQ(Resolve(u"<intstgxml stream=\"bad\" select=\"/a\"/>"), S_FALSE);
    EXPECT_EQ(reports,
              (std::vector<Report>{{E_FAIL, "XMLStgItem.cpp"}, {E_FAIL, "FetchSourceData.cpp"}}));
    reports.clear();
    EXPECT_EQ(Resolve(u"<intstgxml stream=\"size\" select=\"/a\"/>"), S_FALSE);
    EXPECT_EQ(reports, (std::vector<Report>{{E_FAIL, "FetchSourceData.cpp"}}));
}

// The reports are checked once, at the end, and not cleared on the way, so a report from any of
// these calls fails the test.
TEST_F(ReportSitesTest, SilentFailuresReportNothing) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a><b>1</b></a>", "<a/>"}));
    std::int32_t result = 0;
    EXPECT_EQ(component->ValidateMarkup(u"<?xml version=\"1.0\"?><a>", &result), S_FALSE);
    EXPECT_EQ(component->ValidateMarkup(u"plain", &result), S_FALSE);
    EXPECT_EQ(component->SetSourceDataProvider(nullptr), E_INVALIDARG);
    void* out = nullptr;
    EXPECT_EQ(component->QueryInterface(IID_ITaggedText, nullptr), E_INVALIDARG);
    EXPECT_EQ(component->QueryInterface(GUID{1, 2, 3, {4}}, &out), E_NOINTERFACE);
    EXPECT_EQ(ClassFactoryFunc(0, &IID_ITaggedText, &out), E_INVALIDARG);
    EXPECT_EQ(ClassFactoryFunc(1, &IID_IUnknown, &out), E_NOINTERFACE);
    EXPECT_EQ(ClassFactoryFunc(1, nullptr, &out), E_INVALIDARG);
    EXPECT_EQ(Resolve(u"<body>not closed"), S_OK);
    EXPECT_EQ(Resolve(nullptr), S_FALSE);
    EXPECT_EQ(Resolve(u"<body><docname/><docpath/><lastmodified/><datecreated/></body>"), S_OK);
    EXPECT_EQ(Resolve(u"<body><intstgxml stream=\"s\" select=\"/a/[\" alt=\"-\"/>"
                      u"<intstgxml stream=\"s\" select=\"a/b\" alt=\"-\"/>"
                      u"<intstgxml stream=\"s\" select=\"/a/none\" alt=\"-\"/></body>"),
              S_OK);
    // This component is never given a provider, unlike the fixture's own, so its lookup has
    // nowhere to fetch from.
    tessmark::ComPtr<ITaggedText> bare = NewComponent(LinkedModule());
    ASSERT_TRUE(bare);
    EXPECT_EQ(
        bare->ResolveTaggedText(nullptr, u"<intstgxml stream=\"s\" select=\"/a\"/>", 0, &sink),
        S_FALSE)
        << "no provider";
    EXPECT_EQ(reports, std::vector<Report>{});
}

TEST_F(ReportSitesTest, EveryDocumentOfTheStreamIsTriedWithARejectedExpression) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a/>", "<a/>", "<a/>"}));
    EXPECT_EQ(Resolve(u"<intstgxml stream=\"s\" select=\"/a/[\" alt=\"-\"/>"), S_FALSE);
    // No fault is set here, so the hook merely counts. Three documents give three calls, which
    // shows that the search does not stop at the first rejection, while the alt text is still
    // written once.
    EXPECT_EQ(calls["selectNodes"], 3);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"-")}));
}

TEST_F(ReportSitesTest, ARaisingLoadAbandonsTheResolutionAndLeavesNothingCached) {
    provider.Serve(u"s", tessmark::BuildBlob({"<a>1</a>"}));
    failing = "loadXML";
    passes = 1; // the mark-up's load passes, the record's raises
    EXPECT_EQ(Resolve(u"<body>x<intstgxml stream=\"s\" select=\"/a\"/>y</body>"), E_OUTOFMEMORY);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"x")}));
    EXPECT_EQ(Cache().Count(), 0u);
    EXPECT_EQ(reports, std::vector<Report>{}) << "raising reports nothing";

    // With the fault off, the same mark-up resolves fully. The second fetch confirms that the
    // abandoned attempt left no record to reuse.
    failing = nullptr;
    EXPECT_EQ(Resolve(u"<body>x<intstgxml stream=\"s\" select=\"/a\"/>y</body>"), S_OK);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"x"), Text(u"1"), Text(u"y")}));
    EXPECT_EQ(provider.Fetches(u"s"), 2);
}

TEST_F(ReportSitesTest, ArgumentReportsOfTheEntryPoints) {
    std::int32_t result = 0;
    EXPECT_EQ(component->ValidateMarkup(nullptr, &result), E_INVALIDARG);
    EXPECT_EQ(reports, (std::vector<Report>{{E_INVALIDARG, "TaggedTextComponent.cpp"}}));
    reports.clear();
    // The missing attribute takes the same three-step reporting path as a failed DOM read, and the
    // enclosing body still succeeds.
    EXPECT_EQ(Resolve(u"<body><intstgxml stream=\"s\"/></body>"), S_OK)
        << "a lookup without select";
    EXPECT_EQ(reports, (std::vector<Report>{{E_INVALIDARG, "DataLookup.cpp"},
                                            {E_INVALIDARG, "DataLookup.cpp"},
                                            {E_INVALIDARG, "RenderNode.cpp"}}));
}

} // namespace
