// The bound on a selection's steps: a runaway selection ends as a selection
// error (E_FAIL, libxml2's message) with nothing reported elsewhere, and real
// lookups over a large record stay well inside it.
#include "XmlDomTestSupport.h"

#include <string>

namespace xmldom::testing {
namespace {

constexpr std::string_view kLimitMessage = "Operation limit exceeded";

// <r><e>0</e>...<e>9999</e></r>
std::string ManyElements(int count, std::string_view name = "e") {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<" + std::string(name) + ">" + std::to_string(i) + "</" + std::string(name) + ">";
    return xml + "</r>";
}

// About 115 KB: 250 nested elements each declaring a namespace, around
// thousands of empty ones that each have all 251 in scope.
std::string NestedNamespaces() {
    std::string xml = "<r>";
    constexpr int kDepth = 250;
    for (int i = 0; i < kDepth; ++i)
        xml += "<a xmlns:p" + std::to_string(i) + "=\"urn:p\">";
    while (xml.size() < 115'000)
        xml += "<b/>";
    for (int i = 0; i < kDepth; ++i)
        xml += "</a>";
    return xml + "</r>";
}

struct RunawayCase {
    const char* name;
    std::string record;
    const char* expression;
};

void PrintTo(const RunawayCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomRunawaySelection : public ::testing::TestWithParam<RunawayCase> {};

TEST_P(XmlDomRunawaySelection, EndsAsASelectionError) {
    tessmark::ComPtr<XmlDocument> doc = Parse(GetParam().record);
    XmlNode root = doc->documentElement();
    ASSERT_TRUE(root);
    const Libxml2ChannelSpy spy;
    for (const XmlNode& context : {doc->node(), root}) {
        try {
            context.selectNodes(Utf16(GetParam().expression));
            ADD_FAILURE() << "no error for " << GetParam().expression;
        } catch (const ComError& error) {
            EXPECT_EQ(error.code(), E_FAIL);
            EXPECT_EQ(error.description(), kLimitMessage);
        }
    }
    EXPECT_EQ(spy.Messages(), 0);
    // The document serves the next selection as before.
    EXPECT_EQ(Select(*doc, "/r").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomRunawaySelection,
    ::testing::Values(RunawayCase{"NestedComparison", ManyElements(10'000), "//e[//e[.=//e]]"},
                      RunawayCase{"NestedDescendants", ManyElements(10'000), "//*[//*[//*[//*]]]"},
                      RunawayCase{"EveryPairCompared", ManyElements(10'000), "//e[.=//e]"},
                      RunawayCase{"NamespaceAxis", NestedNamespaces(), "//namespace::*"},
                      RunawayCase{"NamespaceAxisInAPredicate", NestedNamespaces(),
                                  "//b[namespace::*[.='urn:q']]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomSelectionBound, HoldsForEveryContextNode) {
    tessmark::ComPtr<XmlDocument> doc = Parse(ManyElements(10'000));
    XmlNode first = SelectOne(*doc, "/r/e[1]");
    ASSERT_TRUE(first);
    try {
        first.selectNodes(u"following::e[following::e[.=//e]]");
        ADD_FAILURE() << "no error";
    } catch (const ComError& error) {
        EXPECT_EQ(error.code(), E_FAIL);
        EXPECT_EQ(error.description(), kLimitMessage);
    }
}

TEST(XmlDomSelectionBound, RealLookupsOverALargeRecordStayInside) {
    tessmark::ComPtr<XmlDocument> doc = Parse(ManyElements(20'000));
    EXPECT_EQ(Select(*doc, "//e").size(), 20'000u);
    EXPECT_EQ(TextOf(*doc, "//e[.='19999']"), "19999");
    EXPECT_EQ(TextOf(*doc, "/r/e[last()]"), "19999");
    EXPECT_EQ(Select(*doc, "//e[number(.) mod 2 = 0][position() > 100]").size(), 9'900u);
    EXPECT_EQ(Select(*doc, "//e[starts-with(., '1') and string-length(.) = 5]").size(), 10'000u);
    EXPECT_EQ(Select(*doc, "/r/e[. > 100]/preceding-sibling::e[1]").size(), 19'899u);
}

TEST(XmlDomSelectionBound, NamespaceAxisStillServesOrdinaryUse) {
    tessmark::ComPtr<XmlDocument> doc = Parse(NestedNamespaces());
    // The deepest element's namespaces: 250 declared and the xml one.
    EXPECT_EQ(Select(*doc, "(//b)[1]/namespace::*").size(), 251u);
    EXPECT_EQ(Select(*doc, "/r/a/namespace::p0").size(), 1u);
    // Every element of a plain record has one, the xml namespace.
    tessmark::ComPtr<XmlDocument> plain = Parse(ManyElements(10'000));
    EXPECT_EQ(Select(*plain, "//e/namespace::*").size(), 10'000u);
}

TEST(XmlDomSelectionBound, ANameThatReadsNamespaceIsNoAxis) {
    // Far more steps than a selection naming the namespace axis may take.
    tessmark::ComPtr<XmlDocument> doc = Parse(ManyElements(60'000, "namespace"));
    EXPECT_EQ(Select(*doc, "//namespace[. = 'namespace::*' or . >= 0][. != 'namespace ::']").size(),
              60'000u);
}

} // namespace
} // namespace xmldom::testing
