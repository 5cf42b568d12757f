// The DOM adapter's two string views of a node: text and xml.
#include "XmlDomTestSupport.h"

namespace xmldom::testing {
namespace {

struct TextCase {
    const char* name;
    const char* xml;
    const char* select; // the node whose text is taken
    const char* text;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlDomText, IsTheDomsText) {
    ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    EXPECT_EQ(TextOf(*doc, GetParam().select), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Elements, XmlDomText,
    ::testing::Values(
        TextCase{"DroppedSpaceSeparates", "<n>\n  <f>Ada</f>\n  <l>Lovelace</l>\n</n>", "/n",
                 "Ada Lovelace"},
        TextCase{"AdjacentElementsJoin", "<n><f>Ada</f><l>Lovelace</l></n>", "/n", "AdaLovelace"},
        TextCase{"ContentSpaceKept", "<p>Page <x>1</x> of <y>2</y></p>", "/p", "Page 1 of 2"},
        TextCase{"EndsTrimmed", "<p>  two  words  </p>", "/p", "two  words"},
        TextCase{"DeepGap", "<a><b>x\n</b><c><d/>\n</c>\n<e>y</e></a>", "/a", "x\n y"},
        TextCase{"GapAtEndOfElement", "<a><b><c>x</c>\n</b><d>y</d></a>", "/a", "x y"},
        TextCase{"EmptyElementBetween", "<a>x<b>\n</b>y</a>", "/a", "x y"},
        TextCase{"GapsAtEdgesIgnored", "<a>\n<b>x</b>\n</a>", "/a", "x"},
        TextCase{"CommentsAndPisLeftOut", "<a>x<!--c--><?p d?>y</a>", "/a", "xy"},
        TextCase{"CdataNotTrimmed", "<a><![CDATA[  c  ]]></a>", "/a", "  c  "},
        TextCase{"TrimStopsAtCdata", "<a> t <![CDATA[ c ]]></a>", "/a", "t  c "},
        TextCase{"Preserved", "<a xml:space=\"preserve\">  x  <b> </b></a>", "/a", "  x   "},
        TextCase{"PreservedInside", "<a> <b xml:space=\"preserve\"> x </b> y </a>", "/a", " x  y"},
        TextCase{"EmptyCdataIgnoredForGaps", "<a><b>x</b>\n<![CDATA[]]>\n<c>y</c></a>", "/a",
                 "x y"},
        TextCase{"EmptyElement", "<a/>", "/a", ""},
        TextCase{"Document", "<!--c--><a> <b>x</b> <c>y</c> </a>", "/", "x y"},
        TextCase{"NonAscii", "<a>\xC3\xA9 \xE2\x82\xAC</a>", "/a", "\xC3\xA9 \xE2\x82\xAC"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    OtherNodes, XmlDomText,
    ::testing::Values(TextCase{"TextNode", "<a>  t  <b/></a>", "/a/text()", "  t  "},
                      TextCase{"Cdata", "<a><![CDATA[ <c> ]]></a>", "/a/text()", " <c> "},
                      TextCase{"Attribute", "<a v=\" x &amp; y \"/>", "/a/@v", " x & y "},
                      TextCase{"EmptyAttribute", "<a v=\"\"/>", "/a/@v", ""},
                      TextCase{"Comment", "<a><!-- c --></a>", "/a/comment()", " c "},
                      TextCase{"ProcessingInstruction", "<a><?t  d e?></a>",
                               "/a/processing-instruction()", "d e"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomText, GetTextHandsBackTheCode) {
    ComPtr<XmlDocument> doc = Parse("<a>x</a>");
    std::u16string out = u"stale";
    EXPECT_EQ(doc->documentElement()->getText(out), S_OK);
    EXPECT_EQ(out, u"x");
    out = u"stale";
    EXPECT_EQ(Parse("<a/>")->documentElement()->getText(out), S_OK);
    EXPECT_EQ(out, u"");
}

struct MarkupCase {
    const char* name;
    const char* xml;
    const char* select;
    const char* markup;
};

void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(XmlDomMarkup, IsTheNodeAsWritten) {
    ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    ComPtr<XmlNode> node = SelectOne(*doc, GetParam().select);
    ASSERT_TRUE(node);
    EXPECT_EQ(Utf8(node->xml()), GetParam().markup);
    std::u16string out;
    EXPECT_EQ(node->getXml(out), S_OK);
    EXPECT_EQ(Utf8(out), GetParam().markup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomMarkup,
    ::testing::Values(
        MarkupCase{"EmptyElement", "<a><x></x></a>", "/a/x", "<x/>"},
        MarkupCase{"AttributesInOrder", "<a z='1' b='2' m=\"3\"/>", "/a",
                   "<a z=\"1\" b=\"2\" m=\"3\"/>"},
        MarkupCase{"NamespacesAsWritten",
                   "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:k=\"v\"><b/></p:a>", "/*",
                   "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:k=\"v\"><b/></p:a>"},
        MarkupCase{"TextEscapes", "<a>&amp; &lt; &gt; \" '</a>", "/a",
                   "<a>&amp; &lt; &gt; \" '</a>"},
        MarkupCase{"AttributeEscapes", "<a v='&amp;&lt;&gt;\"&apos;'/>", "/a",
                   "<a v=\"&amp;&lt;>&quot;'\"/>"},
        MarkupCase{"AttributeWhiteSpaceReferences", "<a v=\"&#9;&#10;&#13;\"/>", "/a",
                   "<a v=\"&#9;&#10;&#13;\"/>"},
        MarkupCase{"NonAsciiAsItself", "<a v=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "/a",
                   "<a v=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>"},
        MarkupCase{"OthersAsWritten", "<a><![CDATA[<&>]]><!-- c --><?t d?><?e?></a>", "/a",
                   "<a><![CDATA[<&>]]><!-- c --><?t d?><?e?></a>"},
        MarkupCase{"NoIndentationAdded", "<a>\n  <b>x</b>\n  <c/>\n</a>", "/a",
                   "<a><b>x</b><c/></a>"},
        MarkupCase{"MixedContent", "<p>Page <x/> of <y/></p>", "/p", "<p>Page <x/> of <y/></p>"},
        MarkupCase{"Attribute", "<a v=\"1&amp;2\"/>", "/a/@v", "v=\"1&amp;2\""},
        MarkupCase{"Text", "<a>1&lt;2</a>", "/a/text()", "1&lt;2"},
        MarkupCase{"Comment", "<a><!--c--></a>", "/a/comment()", "<!--c-->"},
        MarkupCase{"Document", "<!--c--><a/><?p?>", "/", "<!--c--><a/><?p?>"},
        MarkupCase{"DocumentType",
                   "<!DOCTYPE a PUBLIC \"-//P\" \"a.dtd\" [<!ENTITY e \"x\">]><a>&e;</a>", "/",
                   "<!DOCTYPE a PUBLIC \"-//P\" \"a.dtd\" [\n<!ENTITY e \"x\">\n]><a>x</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomMarkup, NamespaceDeclarationNode) {
    ComPtr<XmlDocument> doc = Parse("<q:a xmlns:q=\"urn:q&amp;&lt;\"/>");
    EXPECT_EQ(Select(*doc, "/*[namespace-uri()='urn:q&<']").size(), 1u);
    ComPtr<XmlNode> declaration = doc->documentElement()->attributes()->getNamedItem(u"xmlns:q");
    ASSERT_TRUE(declaration);
    EXPECT_EQ(declaration->xml(), u"xmlns:q=\"urn:q&amp;&lt;\"");
    EXPECT_EQ(declaration->text(), u"urn:q&<");
    EXPECT_FALSE(declaration->firstChild());
    EXPECT_FALSE(declaration->nextSibling());

    ComPtr<XmlDocument> encoded =
        Parse("<!DOCTYPE a [<!ENTITY u \"urn:x\">]><a xmlns:q=\"&u;?a=1&amp;b=2&#x41;\"/>");
    EXPECT_EQ(encoded->documentElement()->attributes()->getNamedItem(u"xmlns:q")->text(),
              u"urn:x?a=1&b=2A");
}

// A tree deeper than any recursion would like is still serialised and read.
TEST(XmlDomMarkup, DeepTreesNeedNoRecursion) {
    std::string open, close;
    for (int i = 0; i < 250; ++i) {
        open += "<e>";
        close = "</e>" + close;
    }
    ComPtr<XmlDocument> doc = Parse(open + "x" + close);
    EXPECT_EQ(Utf8(doc->xml()), open + "x" + close);
    EXPECT_EQ(doc->text(), u"x");
}

} // namespace
} // namespace xmldom::testing
