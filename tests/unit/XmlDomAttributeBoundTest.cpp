// The bound on attributes per element: more than 2048 on one element, in its
// start tag, declared for it by the document type, or in an entity's text,
// is refused as not well-formed before libxml2's checks of them run; up to
// the bound, and quotes anywhere else, parse as before.
#include "XmlDomTestSupport.h"

#include <libxml/SAX2.h>
#include <libxml/globals.h>

#include <string>

namespace xmldom::testing {
namespace {

constexpr int kBound = 2048;
constexpr std::string_view kReason = "Element has more than 2048 attributes";

// ` a0="v" a1="v" ...`
std::string Attributes(int count, char quote = '"') {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=" + quote + "v" + quote;
    return text;
}

// <!ATTLIST r a0 CDATA "v"> ... one declaration each.
std::string Declarations(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<!ATTLIST r a" + std::to_string(i) + " CDATA \"v\">";
    return text;
}

struct RefusedCase {
    const char* name;
    std::string xml;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomTooManyAttributes : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XmlDomTooManyAttributes, AreRefusedAsNotWellFormed) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<old/>");
    const std::u16string text = Utf16(GetParam().xml);
    const Libxml2ChannelSpy spy;
    EXPECT_FALSE(doc->loadXML(text.c_str()));
    EXPECT_EQ(doc->parseErrorReason(), kReason);
    EXPECT_FALSE(doc->documentElement());
    EXPECT_EQ(spy.Messages(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomTooManyAttributes,
    ::testing::Values(
        RefusedCase{"OneOverTheBound", "<r" + Attributes(kBound + 1) + "/>"},
        RefusedCase{"FiftyThousand", "<r" + Attributes(50'000) + "/>"},
        RefusedCase{"HundredThousand", "<r><x" + Attributes(100'000, '\'') + "></x></r>"},
        RefusedCase{"NamespaceDeclarations",
                    [] {
                        std::string xml = "<r";
                        for (int i = 0; i <= kBound; ++i)
                            xml += " xmlns:p" + std::to_string(i) + "=\"urn:p\"";
                        return xml + "/>";
                    }()},
        RefusedCase{"DeclaredByTheDocumentType",
                    "<!DOCTYPE r [" + Declarations(kBound + 1) + "]><r/>"},
        RefusedCase{"DeclaredHundredThousand", "<!DOCTYPE r [" + Declarations(100'000) + "]><r/>"},
        RefusedCase{"InAnEntitysText",
                    "<!DOCTYPE r [<!ENTITY e '<x" + Attributes(50'000) + "/>'>]><r>&e;</r>"},
        RefusedCase{"InANestedEntitysText", "<!DOCTYPE r [<!ENTITY e '<x" + Attributes(50'000) +
                                                "/>'><!ENTITY f '<y>&e;</y>'>]><r>&f;&e;&f;</r>"},
        RefusedCase{"AfterAnEarlierElement",
                    "<r><a" + Attributes(kBound) + "/><b" + Attributes(kBound + 1) + "/></r>"},
        // libxml2 reads on past a bad end tag; the count never loses its place.
        RefusedCase{"AfterABadEndTag", "<r><s></s '<x" + Attributes(50'000) + "/></r>"},
        RefusedCase{"AfterAnUnclosedValue", "<r><s a='v></s><x" + Attributes(50'000) + "/></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// After its first fatal error libxml2 would go on reading with its callbacks
// off, declarations included; the parse stops there instead, with that error.
TEST(XmlDomAttributeBound, NothingIsReadPastTheFirstFatalError) {
    struct Case {
        std::string xml;
        std::string_view reason;
    };
    for (const Case& c : {
             Case{"<!DOCTYPE r [%nope;" + Declarations(100'000) + "]><r/>",
                  "PEReference: %nope; not found (line 1, column 20)"},
             Case{"<r><s></s '<x/>" + std::string(100'000, '\'') + "</r>",
                  "expected '>' (line 1, column 11)"},
             Case{"<r><x a b c d e f/></r>",
                  "Specification mandates value for attribute a (line 1, column 9)"},
         }) {
        tessmark::ComPtr<XmlDocument> doc = NewDocument();
        const std::u16string text = Utf16(c.xml);
        EXPECT_FALSE(doc->loadXML(text.c_str())) << c.xml.substr(0, 40);
        EXPECT_EQ(doc->parseErrorReason(), c.reason);
    }
}

TEST(XmlDomAttributeBound, UpToTheBoundParses) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<r" + Attributes(kBound) + "/>");
    EXPECT_EQ(Select(*doc, "/r/@*").size(), static_cast<std::size_t>(kBound));
    EXPECT_EQ(TextOf(*doc, "/r/@a2047"), "v");

    // The bound is per element, not per document.
    tessmark::ComPtr<XmlDocument> three =
        Parse("<r" + Attributes(kBound) + "><a" + Attributes(kBound) + "/><b" + Attributes(kBound) +
              "/></r>");
    EXPECT_EQ(Select(*three, "//@*").size(), 3u * kBound);

    tessmark::ComPtr<XmlDocument> declared =
        Parse("<!DOCTYPE r [" + Declarations(kBound) + "]><r/>");
    EXPECT_TRUE(declared->documentElement());
    tessmark::ComPtr<XmlDocument> entity =
        Parse("<!DOCTYPE r [<!ENTITY e '<x" + Attributes(kBound) + "/>'>]><r>&e;&e;</r>");
    EXPECT_EQ(Select(*entity, "/r/x[2]/@*").size(), static_cast<std::size_t>(kBound));
}

TEST(XmlDomAttributeBound, QuotesOutsideStartTagsCountForNothing) {
    const std::string quotes(3 * kBound, '"');
    const std::string apostrophes(3 * kBound, '\'');
    for (const std::string& xml : {
             "<r>" + quotes + apostrophes + "</r>",
             "<r><!--" + quotes + "--></r>",
             "<r><![CDATA[" + apostrophes + "]]></r>",
             "<r><?pi " + quotes + "?></r>",
             "<!DOCTYPE r [<!ENTITY e \"" + apostrophes + "\"><!--" + quotes + "-->]><r>&e;</r>",
             "<!DOCTYPE r SYSTEM \"" + apostrophes + "\"><r/>",
             // '>' inside an attribute value does not end the tag.
             "<r a=\"" + std::string(kBound, '>') + "\" b='>" + quotes + "'>x</r>",
             "<r>" + std::string(kBound, '>') + "</r>",
         }) {
        EXPECT_TRUE(Parses(xml)) << xml.substr(0, 60);
    }
}

TEST(XmlDomAttributeBound, LeavesLibxml2sDefaultHandlersAsTheyWere) {
    EXPECT_FALSE(Parses("<!DOCTYPE r [" + Declarations(kBound + 1) + "]><r" +
                        Attributes(kBound + 1) + "/>"));
    EXPECT_EQ(xmlDefaultSAXHandler.getEntity, xmlSAX2GetEntity);
    EXPECT_EQ(xmlDefaultSAXHandler.attributeDecl, xmlSAX2AttributeDecl);
    // libxml2 on its own still parses what the module refuses.
    const std::string xml = "<r" + Attributes(kBound + 1) + "/>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    EXPECT_NE(doc, nullptr);
    xmlFreeDoc(doc);
}

} // namespace
} // namespace xmldom::testing
