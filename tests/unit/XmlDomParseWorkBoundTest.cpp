// The bounds on libxml2's work that grows faster than the text: namespace
// declarations in scope, attributes written and defaulted, enumeration
// tokens, and entity text joined to the text around it. Past a bound the
// text is refused as not well-formed, with the bound as its reason; under
// it, and in text that real documents write, the parse gives what it gave.
#include "XmlDomTestSupport.h"
#include "kit/HostileText.h"

#include <string>

namespace xmldom::testing {
namespace {

namespace hostile = testkit::hostile;

constexpr std::string_view kNamespaces =
    "Namespace declarations in scope exceed the document's limit";
constexpr std::string_view kAttributes =
    "Attributes, written and defaulted, exceed the document's limit";
constexpr std::string_view kEnumerations = "Attribute enumerations exceed the document's limit";
constexpr std::string_view kExpansion = "Entity expansion exceeds the document's limit";
constexpr std::string_view kNames = "Names in the document exceed its limit";

// 16,000 declarations in scope, and an entity of no text under them.
std::string EmptyEntityReferencesUnderDeclarations(int references) {
    std::string xml = hostile::NamespacesInScope(8, 2000, 0);
    xml.insert(xml.find("<r>"), "<!DOCTYPE r [<!ENTITY z \"\">]>");
    std::string refs;
    for (int i = 0; i < references; ++i)
        refs += "&z;";
    return xml.insert(xml.find("</a>"), refs);
}

// An entity of 1,000 characters, referenced `references` times.
std::string LongEntityText(int references) {
    std::string xml = "<!DOCTYPE r [<!ENTITY a \"" + std::string(1000, 'x') + "\">]><r>";
    for (int i = 0; i < references; ++i)
        xml += "&a;";
    return xml + "</r>";
}

struct RefusedCase {
    const char* name;
    std::string xml;
    std::string_view reason; // how the reason begins (a place may follow)
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomParseWorkBound : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XmlDomParseWorkBound, RefusesTheTextAsNotWellFormed) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<old/>");
    const std::u16string text = Utf16(GetParam().xml);
    const Libxml2ChannelSpy spy;
    EXPECT_FALSE(doc->loadXML(text.c_str()));
    EXPECT_EQ(doc->parseErrorReason().substr(0, GetParam().reason.size()), GetParam().reason)
        << doc->parseErrorReason();
    EXPECT_FALSE(doc->documentElement());
    EXPECT_EQ(spy.Messages(), 0);
}

// Each just past its bound; the benchmarks take them to megabytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomParseWorkBound,
    ::testing::Values(
        RefusedCase{"NamespacesInScope", hostile::NamespacesInScope(8, 2000, 2000), kNamespaces},
        RefusedCase{"NamespacesInScopeOfEntityCopies",
                    hostile::NamespacesInScopeOfEntityCopies(8, 2000, 2000), kNamespaces},
        RefusedCase{"NamespacesCopiedForEachEntityParse",
                    EmptyEntityReferencesUnderDeclarations(2000), kNamespaces},
        RefusedCase{"Enumeration", hostile::Enumeration(3000), kEnumerations},
        RefusedCase{"EnumerationThroughParameterEntities",
                    hostile::EnumerationThroughParameterEntities(5000), kEnumerations},
        RefusedCase{"DefaultedAttributes", hostile::DefaultedAttributes(2048, 16), kAttributes},
        RefusedCase{"JoinedEntityTextPastTheExpansionBound", LongEntityText(20'000), kExpansion},
        RefusedCase{"DistinctElementNames", hostile::DistinctNames(70'000), kNames},
        RefusedCase{"DistinctEntityNames", hostile::DistinctEntityNames(70'000), kNames}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomParseWorkBoundTest, UnderEachBoundTheTextParses) {
    tessmark::ComPtr<XmlDocument> namespaces = Parse(hostile::NamespacesInScope(8, 2000, 100));
    EXPECT_EQ(Select(*namespaces, "//e").size(), 100u);

    tessmark::ComPtr<XmlDocument> copies =
        Parse(hostile::NamespacesInScopeOfEntityCopies(8, 2000, 100));
    EXPECT_EQ(Select(*copies, "//*[local-name()='x']").size(), 100u);
    EXPECT_EQ(Select(*copies, "//*[namespace-uri()='urn:q' and local-name()='x']").size(), 100u);

    EXPECT_TRUE(Parses(hostile::Enumeration(2000)));
    EXPECT_TRUE(Parses(hostile::EnumerationThroughParameterEntities(2000)));

    // The bound counts a text's own new names, not those the thread's parser
    // kept from the texts before it: together these bring twice as many.
    for (const char* prefix : {"n", "m", "n"}) {
        tessmark::ComPtr<XmlDocument> names = Parse(hostile::DistinctNames(60'000, prefix));
        EXPECT_EQ(Select(*names, "/r/*").size(), 60'000u) << prefix;
    }
    EXPECT_TRUE(Parses(hostile::DistinctEntityNames(60'000)));

    // Defaulted attributes are checked, but not kept.
    tessmark::ComPtr<XmlDocument> defaulted = Parse(hostile::DefaultedAttributes(2048, 3));
    EXPECT_EQ(Select(*defaulted, "/r/x").size(), 3u);
    EXPECT_EQ(Select(*defaulted, "//@*").size(), 0u);
}

TEST(XmlDomParseWorkBoundTest, EntityTextIsJoinedIntoOneText) {
    tessmark::ComPtr<XmlDocument> merged = Parse(hostile::MergedEntityText(100'000));
    std::vector<XmlNode> texts = Select(*merged, "/r/node()");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(Utf8(texts.front().text()), std::string(100'000, 'x'));

    // Joined with the text around it, dropped where it is only white space,
    // and kept apart from what is not text.
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<!DOCTYPE r [<!ENTITY b \"B\"><!ENTITY sp \"  \"><!ENTITY m \"<i/>&b;\">]>"
              "<r>a&b;c<i/>&sp;<j/>&b;&sp;<![CDATA[d]]>&b;&m;&b;</r>");
    std::vector<XmlNode> nodes = Select(*doc, "/r/node()");
    std::vector<std::string> shown;
    for (const XmlNode& node : nodes)
        shown.push_back(Utf8(node.nodeName()) + "=" + Utf8(node.text()));
    EXPECT_EQ(shown, (std::vector<std::string>{"#text=aBc", "i=", "j=", "#text=B  ",
                                               "#cdata-section=d", "#text=B", "i=", "#text=BB"}));

    tessmark::ComPtr<XmlDocument> preserved =
        Parse("<!DOCTYPE r [<!ENTITY sp \"  \">]><r xml:space=\"preserve\"><i/>&sp;&sp;<j/></r>");
    EXPECT_EQ(TextOf(*preserved, "/r/text()"), "    ");
}

} // namespace
} // namespace xmldom::testing
