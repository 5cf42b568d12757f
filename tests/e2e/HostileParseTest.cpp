// Texts that cost libxml2 more than linear time, through the binary
// interface: past the module parser's bounds, mark-up is refused and a source
// record passed over exactly as text that is not well-formed is; entity text
// joined into one text resolves as it did.
#include "kit/HostileText.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace hostile = testkit::hostile;

// Gives each costly text to the component in two roles, as the mark-up to resolve and as a record
// of the source stream "s", and expects the treatment of ordinary broken XML. ResolveMarkup
// returns the result code and the sink calls, so a refusal can be compared whole. LookUpIn swaps
// the served record, clears the cache and returns what the fixed look-up wrote. A separate test
// covers joined entity text, which has to resolve in both roles.
struct HostileCase {
    const char* name;
    std::string xml;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name in place
// of a very long text.
void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

// Tagged text that is not well-formed: what each hostile text must give.
const std::string kNotWellFormed = std::string(hostile::kXmlDeclaration) + "<body><b></body>";

const std::u16string kLookup = u"<body><intstgxml stream=\"s\" select=\"/*\" alt=\"none\"/></body>";

class HostileParse : public ::testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
        ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    }

    struct Outcome {
        HRESULT hr = E_FAIL;
        std::vector<tessmark::SinkCall> calls;
    };

    // The converted text is a local because the component reads it through a bare pointer during
    // the call. Broken promises are checked here, so every caller gets that check too.
    Outcome ResolveMarkup(const std::string& markup) {
        testkit::RecordingSink sink;
        const std::u16string text = tessmark::ToUtf16(markup);
        Outcome outcome;
        outcome.hr = component->ResolveTaggedText(nullptr, text.c_str(), 0, &sink);
        EXPECT_EQ(sink.Promises().Broken(), std::vector<std::string>{});
        outcome.calls = sink.Calls();
        return outcome;
    }

    // The order matters: the new record is served first, then the cache is cleared, so that the
    // next resolution fetches it. Without the clear, a second call in one test could still be
    // answered from the record before.
    std::u16string LookUpIn(const std::string& record) {
        provider.ServeRecords(u"s", {record});
        module.ClearSourceDataCache();
        testkit::RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(nullptr, kLookup.c_str(), 0, &sink), S_OK);
        return sink.PlainText();
    }

    // Members are destroyed in reverse order: the component goes first, then the provider it was
    // given, then the module.
    tessmark::Module module{testkit::ModulePath()};
    tessmark::MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> component;
};

TEST_P(HostileParse, MarkupIsRefusedAsNotWellFormed) {
    const std::u16string text = tessmark::ToUtf16(GetParam().xml);
    std::int32_t result = -1;
    // S_FALSE is a success code to SUCCEEDED(), so the exact value is compared.
    EXPECT_EQ(component->ValidateMarkup(text.c_str(), &result), S_FALSE);

    // The yardstick is taken at run time from the same component, so the test needs no copy of the
    // refusal's code or calls.
    const Outcome refused = ResolveMarkup(kNotWellFormed);
    const Outcome hostileOutcome = ResolveMarkup(GetParam().xml);
    EXPECT_EQ(hostileOutcome.hr, refused.hr);
    EXPECT_EQ(hostileOutcome.calls, refused.calls);
}

TEST_P(HostileParse, SourceRecordIsPassedOver) {
    // LookUpIn also expects S_OK: a refused record does not fail the resolution, it only leads to
    // the alt text.
    EXPECT_EQ(LookUpIn(GetParam().xml), u"none");
    EXPECT_EQ(LookUpIn("<r>found</r>"), u"found") << "the component goes on working";
}

// The last argument makes each case's name part of its test name, as in
// Cases/HostileParse.SourceRecordIsPassedOver/Enumeration, so names must be unique and hold only
// letters, digits and underscores. Six cases by two tests give twelve tests.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileParse,
    ::testing::Values(HostileCase{"ManyAttributes", hostile::ManyAttributes(100'000)},
                      HostileCase{"NamespacesInScope", hostile::NamespacesInScope(8, 2000, 2000)},
                      HostileCase{"NamespacesInScopeOfEntityCopies",
                                  hostile::NamespacesInScopeOfEntityCopies(8, 2000, 2000)},
                      HostileCase{"Enumeration", hostile::Enumeration(3000)},
                      HostileCase{"EnumerationThroughParameterEntities",
                                  hostile::EnumerationThroughParameterEntities(5000)},
                      HostileCase{"DefaultedAttributes", hostile::DefaultedAttributes(2048, 16)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileParseTest, MergedEntityTextResolves) {
    tessmark::Module module{testkit::ModulePath()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    tessmark::ComPtr<ITaggedText> component = testkit::NewComponent(module);
    ASSERT_TRUE(component);
    tessmark::MemoryProvider provider;
    ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    const std::string merged = hostile::MergedEntityText(100'000);
    provider.ServeRecords(u"s", {merged});

    testkit::RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, kLookup.c_str(), 0, &sink), S_OK);
    EXPECT_EQ(sink.PlainText(), std::u16string(100'000, u'x'));

    // As mark-up, the entity text is the text of the body.
    std::string markup = merged;
    // The root is renamed in three places: the first start tag, the last end tag and the DOCTYPE.
    // The counts 3, 4 and 9 are the lengths of the replaced texts and must change with them. If a
    // text is not found, replace throws out_of_range.
    markup.replace(markup.find("<r>"), 3, "<body>");
    markup.replace(markup.rfind("</r>"), 4, "</body>");
    markup.replace(markup.find("DOCTYPE r"), 9, "DOCTYPE body");
    std::int32_t result = -1;
    const std::u16string text = tessmark::ToUtf16(markup);
    EXPECT_EQ(component->ValidateMarkup(text.c_str(), &result), S_OK);
    testkit::RecordingSink body;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, text.c_str(), 0, &body), S_OK);
    EXPECT_EQ(body.PlainText(), std::u16string(100'000, u'x'));
}

} // namespace
