// The DOM adapter's two string views of a node: text and xml.
#include "XmlDomTestSupport.h"

namespace xmldom::testing {
namespace {

// One row of the table: the source is parsed, one node is picked from it, and its text is
// compared.
struct TextCase {
    // This becomes the end of the test's name, so it may hold only letters, digits and underscores
    // and must be unique within its INSTANTIATE block.
    const char* name;
    // UTF-8, which Parse converts to UTF-16 and passes on as a C string, so the markup must be
    // well formed and cannot hold a zero character.
    const char* xml;
    const char* select; // the node whose text is taken
    // Compared as UTF-8, so characters outside ASCII are spelled as byte escapes.
    const char* text;
};

// GoogleTest finds this overload through the namespace of the struct, so it must stay beside it.
// Without it a failure would print the struct's raw bytes, which here are pointers.
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XmlDomText, IsTheDomsText) {
    tessmark::ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    // TextOf wants exactly one match. An expression that selects none or several fails there and
    // yields "<no node>", so a bad row does not pass for empty text.
    EXPECT_EQ(TextOf(*doc, GetParam().select), GetParam().text);
}

// White space dropped at load leaves a gap, which reads as one space when text stands on both
// sides. In DeepGap "x\n" is kept, as it is not all white space; the two gaps before "y" then give
// a single space: "x\n y". A gap at an edge gives nothing. The ends of the whole are trimmed, but
// only up to CDATA or preserved text: in TrimStopsAtCdata " t " loses its first space and " c "
// keeps both, which makes "t  c ".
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

// Trimming belongs to elements and documents; these nodes give their characters whole, as in "  t
// ". XPath's text() also matches a CDATA section, so one expression serves both rows. White space
// between a processing instruction's target and its data is a separator and not part of the text.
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

// An empty CDATA section is a piece of the text: trimming stops at it.
INSTANTIATE_TEST_SUITE_P(
    EmptyCdata, XmlDomText,
    ::testing::Values(TextCase{"StopsTheTrim", "<a>\n <![CDATA[]]>  This is <![CDATA[]]> c </a>",
                               "/a", "  This is  c"},
                      TextCase{"StopsTheTrimAtTheEnd", "<a> x <![CDATA[]]> </a>", "/a", "x "},
                      TextCase{"Alone", "<a> <![CDATA[]]> </a>", "/a", ""},
                      TextCase{"InsideAnElement", "<a><b><![CDATA[]]></b> x </a>", "/a", " x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Line ends in text stay as the parse left them: the line feeds of XML.
INSTANTIATE_TEST_SUITE_P(LineEnds, XmlDomText,
                         ::testing::Values(TextCase{"Element", "<root>foo\n\r\n\r\r\nbar</root>",
                                                    "/root", "foo\n\n\n\nbar"},
                                           TextCase{"References", "<a>1&#13;2&#13;&#10;3</a>", "/a",
                                                    "1\r2\r\n3"},
                                           TextCase{"Comment", "<a><!--A \nCo\rmment--></a>",
                                                    "/a/comment()", "A \nCo\nmment"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomText, GetTextHandsBackTheCode) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a>x</a>");
    // The stale value shows that getText replaces the string rather than appending to it.
    std::u16string out = u"stale";
    EXPECT_EQ(doc->documentElement().getText(out), S_OK);
    EXPECT_EQ(out, u"x");
    out = u"stale";
    // An element without text is still a success and must clear the string. The temporary document
    // lives until the end of this full expression, so it outlasts the call.
    EXPECT_EQ(Parse("<a/>")->documentElement().getText(out), S_OK);
    EXPECT_EQ(out, u"");
}

// The same shape as TextCase, but the last field is the markup the node writes. That is a normal
// form, not a copy of the source: attribute values get double quotes and line ends become CR LF.
struct MarkupCase {
    const char* name;
    const char* xml;
    const char* select;
    const char* markup;
};

// Overloads are chosen by type, so this struct needs its own even though the body is the same.
void PrintTo(const MarkupCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomMarkup : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(XmlDomMarkup, IsTheNodeAsWritten) {
    tessmark::ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    XmlNode node = SelectOne(*doc, GetParam().select);
    // This is fatal because the checks below mean nothing on a null node; SelectOne has already
    // reported the expression that failed.
    ASSERT_TRUE(node);
    EXPECT_EQ(Utf8(node.xml()), GetParam().markup);
    std::u16string out;
    // The markup has two ways out, a returned string and an out parameter with a code. Both are
    // held to the same expectation so that they cannot drift apart.
    EXPECT_EQ(node.getXml(out), S_OK);
    EXPECT_EQ(Utf8(out), GetParam().markup);
}

// Escaping depends on the place. In text "&", "<" and ">" are escaped and quotes stay bare; in an
// attribute the double quote becomes &quot; while the apostrophe, even one read from &apos;, is
// written as itself. Tab, line feed and carriage return in an attribute go out as &#9;, &#10; and
// &#13;, because a parser reading them literally would turn them into spaces. In DocumentType the
// entity's declaration is kept, but the reference to it comes out as its content: &e; gives x.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomMarkup,
    ::testing::Values(
        MarkupCase{"EmptyElement", "<a><x></x></a>", "/a/x", "<x></x>"},
        MarkupCase{"AttributesInOrder", "<a z='1' b='2' m=\"3\"/>", "/a",
                   "<a z=\"1\" b=\"2\" m=\"3\"/>"},
        MarkupCase{"NamespacesAsWritten",
                   "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:k=\"v\"><b/></p:a>", "/*",
                   "<p:a xmlns:p=\"urn:p\" xmlns=\"urn:d\" p:k=\"v\"><b/></p:a>"},
        MarkupCase{"TextEscapes", "<a>&amp; &lt; &gt; \" '</a>", "/a",
                   "<a>&amp; &lt; &gt; \" '</a>"},
        MarkupCase{"AttributeEscapes", "<a v='&amp;&lt;&gt;\"&apos;'/>", "/a",
                   "<a v=\"&amp;&lt;&gt;&quot;'\"/>"},
        MarkupCase{"AttributeWhiteSpaceReferences", "<a v=\"&#9;&#10;&#13;\"/>", "/a",
                   "<a v=\"&#9;&#10;&#13;\"/>"},
        MarkupCase{"NonAsciiAsItself", "<a v=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>", "/a",
                   "<a v=\"\xC3\xA9\">\xE2\x82\xAC\xF0\x9F\x98\x80</a>"},
        MarkupCase{"OthersAsWritten", "<a><![CDATA[<&>]]><!-- c --><?t d?><?e?></a>", "/a",
                   "<a><![CDATA[<&>]]><!-- c --><?t d?><?e?></a>"},
        MarkupCase{"DroppedWhiteSpaceIndents", "<a>\n  <b>x</b>\n  <c/>\n</a>", "/a",
                   "<a>\r\n\t<b>x</b>\r\n\t<c/>\r\n</a>"},
        MarkupCase{"MixedContent", "<p>Page <x/> of <y/></p>", "/p", "<p>Page <x/> of <y/></p>"},
        MarkupCase{"Attribute", "<a v=\"1&amp;2\"/>", "/a/@v", "v=\"1&amp;2\""},
        MarkupCase{"Text", "<a>1&lt;2</a>", "/a/text()", "1&lt;2"},
        MarkupCase{"Comment", "<a><!--c--></a>", "/a/comment()", "<!--c-->"},
        MarkupCase{"Document", "<!--c--><a/><?p?>", "/", "<!--c--><a/><?p?>"},
        MarkupCase{"DocumentType",
                   "<!DOCTYPE a PUBLIC \"-//P\" \"a.dtd\" [<!ENTITY e \"x\">]><a>&e;</a>", "/",
                   "<!DOCTYPE a PUBLIC \"-//P\" \"a.dtd\" [\r\n<!ENTITY e \"x\">\r\n]><a>x</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every line end in text, CDATA, comments and PIs is written CR LF, a lone CR
// or LF as much as a pair, preserved or not.
INSTANTIATE_TEST_SUITE_P(
    LineEnds, XmlDomMarkup,
    ::testing::Values(
        MarkupCase{"Text", "<root>foo\n\r\n\r\r\nbar</root>", "/root",
                   "<root>foo\r\n\r\n\r\n\r\nbar</root>"},
        MarkupCase{"Preserved", "<root xml:space=\"preserve\">foo\n\r\n\r\r\nbar</root>", "/root",
                   "<root xml:space=\"preserve\">foo\r\n\r\n\r\n\r\nbar</root>"},
        MarkupCase{"FromReferences", "<a>1&#13;2&#13;&#10;3&#10;4&#10;&#13;5</a>", "/a",
                   "<a>1\r\n2\r\n3\r\n4\r\n\r\n5</a>"},
        MarkupCase{"Comment", "<a><!--A \nCo\rmment--></a>", "/a/comment()",
                   "<!--A \r\nCo\r\nmment-->"},
        MarkupCase{"ProcessingInstruction", "<a><?t x\ny\r\nz&#13;?></a>",
                   "/a/processing-instruction()", "<?t x\r\ny\r\nz&#13;?>"},
        MarkupCase{"Cdata", "<a><![CDATA[x\ny\rz]]></a>", "/a", "<a><![CDATA[x\r\ny\r\nz]]></a>"},
        MarkupCase{"AttributeKeepsReferences", "<a v=\"1&#13;&#10;2\nx\"/>", "/a",
                   "<a v=\"1&#13;&#10;2 x\"/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where white space was dropped at load: a line end and one tab per level of
// nesting of what follows, counted from the node written.
INSTANTIATE_TEST_SUITE_P(
    DroppedWhiteSpace, XmlDomMarkup,
    ::testing::Values(
        MarkupCase{"Child", "<Root>\n\t<Sub val=\"A\" />\n</Root>", "/Root",
                   "<Root>\r\n\t<Sub val=\"A\"/>\r\n</Root>"},
        MarkupCase{"Nested", "<root>\n<a>\n<b/>\n</a>\n</root>", "/root",
                   "<root>\r\n\t<a>\r\n\t\t<b/>\r\n\t</a>\r\n</root>"},
        MarkupCase{"CountedFromTheNodeWritten", "<root>\n<a>\n<b/>\n</a>\n</root>", "/root/a",
                   "<a>\r\n\t<b/>\r\n</a>"},
        MarkupCase{"FromTheDocument", "<!--c-->\n<root>\n<a/>\n</root>", "/",
                   "<!--c--><root>\r\n\t<a/>\r\n</root>"},
        MarkupCase{"OnlyWhiteSpace", "<a>  </a>", "/a", "<a>\r\n</a>"},
        MarkupCase{"OneBreakPerDroppedNode", "<a> <b/><c/>\n\n<d/></a>", "/a",
                   "<a>\r\n\t<b/><c/>\r\n\t<d/></a>"},
        MarkupCase{"PreserveWritesItAsItStands", "<a xml:space=\"preserve\">\n <b/>\n</a>", "/a",
                   "<a xml:space=\"preserve\">\r\n <b/>\r\n</a>"},
        MarkupCase{
            "PreserveScope",
            "<r>\n <a xml:space=\"preserve\"> <b> </b> </a>\n <c>\n  <d/>\n </c>\n</r>", "/r",
            "<r>\r\n\t<a xml:space=\"preserve\"> <b> </b> </a>\r\n\t<c>\r\n\t\t<d/>\r\n\t</c>"
            "\r\n</r>"},
        MarkupCase{"MixedContent", "<p>\n  Page <x/>\n<y/> of\n  <z/>\n</p>", "/p",
                   "<p>\r\n  Page <x/>\r\n\t<y/> of\r\n  <z/>\r\n</p>"},
        MarkupCase{"CommentsAndPis", "<a>\n <!--c-->\n <?t d?>\n <![CDATA[x]]>\n</a>", "/a",
                   "<a>\r\n\t<!--c-->\r\n\t<?t d?>\r\n\t<![CDATA[x]]>\r\n</a>"},
        MarkupCase{"EntityContent",
                   "<!DOCTYPE r [<!ENTITY e \"\n<i>\n<j/>\n</i>\n\">]><r>\n<s>&e;</s>\n</r>", "/r",
                   "<r>\r\n\t<s>\r\n\t\t<i>\r\n\t\t\t<j/>\r\n\t\t</i>\r\n\t</s>\r\n</r>"}),
    [](const auto& info) { return std::string(info.param.name); });

// An element keeps the form it was written in; namespace declarations and
// attributes keep their source order.
INSTANTIATE_TEST_SUITE_P(
    WrittenForm, XmlDomMarkup,
    ::testing::Values(
        MarkupCase{"EndTag", "<a></a>", "/a", "<a></a>"},
        MarkupCase{"EmptyTag", "<a/>", "/a", "<a/>"},
        MarkupCase{"SpacesInTags", "<a ><b x=\"1\" ></b ><c x=\"1\" /></a >", "/a",
                   "<a><b x=\"1\"></b><c x=\"1\"/></a>"},
        MarkupCase{"DeclarationAfterAttribute", "<b ns:attr=\"value\" xmlns:ns=\"uri\"/>", "/*",
                   "<b ns:attr=\"value\" xmlns:ns=\"uri\"/>"},
        MarkupCase{"DefaultAndPrefixedInterleaved",
                   "<a x='1' xmlns=\"urn:d\" p:y='2' xmlns:p='urn:p' z='3'><b/></a>", "/*",
                   "<a x=\"1\" xmlns=\"urn:d\" p:y=\"2\" xmlns:p=\"urn:p\" z=\"3\"><b/></a>"},
        MarkupCase{"NestedInterleaved",
                   "<a xmlns='urn:d'><b k='1' xmlns:q='urn:q' q:m='2'></b></a>", "/*",
                   "<a xmlns=\"urn:d\"><b k=\"1\" xmlns:q=\"urn:q\" q:m=\"2\"></b></a>"},
        MarkupCase{"ValuesWithQuotesAndNames",
                   "<a v='x=\"y\" xmlns:z=\"w\"' xmlns:p=\"u'v\" w=\"&apos;\"/>", "/a",
                   "<a v=\"x=&quot;y&quot; xmlns:z=&quot;w&quot;\" xmlns:p=\"u'v\" w=\"'\"/>"},
        MarkupCase{"XmlPrefixDeclarationNotKept",
                   "<a k=\"1\" xmlns:xml=\"http://www.w3.org/XML/1998/namespace\" xmlns:p=\"u\"/>",
                   "/a", "<a k=\"1\" xmlns:p=\"u\"/>"},
        MarkupCase{"DeclarationDefaultedByTheDocumentTypeLast",
                   "<!DOCTYPE a [<!ATTLIST a xmlns:d CDATA 'urn:d' t CDATA 'T'>]>"
                   "<a k=\"1\" xmlns:p=\"u\"/>",
                   "/a", "<a k=\"1\" xmlns:p=\"u\" xmlns:d=\"urn:d\"/>"},
        MarkupCase{"GreaterThanInAttribute", "<a v=\"x>y\"/>", "/a", "<a v=\"x&gt;y\"/>"},
        MarkupCase{"EntityCopies",
                   "<!DOCTYPE r [<!ENTITY e \"<q k='1' xmlns:z='urn:z'></q><w z='2' "
                   "xmlns='urn:d'/>\">]><r>&e;&e;</r>",
                   "/r",
                   "<r><q k=\"1\" xmlns:z=\"urn:z\"></q><w z=\"2\" xmlns=\"urn:d\"/>"
                   "<q k=\"1\" xmlns:z=\"urn:z\"></q><w z=\"2\" xmlns=\"urn:d\"/></r>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlDomMarkup, NamespaceDeclarationNode) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<q:a xmlns:q=\"urn:q&amp;&lt;\"/>");
    // XPath has to see the decoded URI. If the escapes were kept in the tree, this comparison
    // would select nothing.
    EXPECT_EQ(Select(*doc, "/*[namespace-uri()='urn:q&<']").size(), 1u);
    // Declarations are reached through the attribute map under the name as written, prefix
    // included.
    XmlNode declaration = doc->documentElement().attributes().getNamedItem(u"xmlns:q");
    ASSERT_TRUE(declaration);
    // The decoded value is escaped again on the way out, while text() below gives it bare.
    EXPECT_EQ(declaration.xml(), u"xmlns:q=\"urn:q&amp;&lt;\"");
    EXPECT_EQ(declaration.text(), u"urn:q&<");
    // A declaration stands alone in navigation: its value is read through text(), not through a
    // child.
    EXPECT_FALSE(declaration.firstChild());
    EXPECT_FALSE(declaration.nextSibling());

    // The URI mixes an entity, a predefined entity and a character reference. &u; gives "urn:x",
    // "?a=1" stands as it is, &amp; gives "&", and &#x41; gives the final "A" after "b=2".
    tessmark::ComPtr<XmlDocument> encoded =
        Parse("<!DOCTYPE a [<!ENTITY u \"urn:x\">]><a xmlns:q=\"&u;?a=1&amp;b=2&#x41;\"/>");
    EXPECT_EQ(encoded->documentElement().attributes().getNamedItem(u"xmlns:q").text(),
              u"urn:x?a=1&b=2A");
}

// A tree deeper than any recursion would like is still serialised and read.
TEST(XmlDomMarkup, DeepTreesNeedNoRecursion) {
    std::string open, close;
    // The depth of 250 stays just below the 256 levels that libxml2 accepts by default, so the
    // parse itself does not refuse the text.
    for (int i = 0; i < 250; ++i) {
        open += "<e>";
        close = "</e>" + close;
    }
    tessmark::ComPtr<XmlDocument> doc = Parse(open + "x" + close);
    // The tags touch each other, so no white space is dropped and no indentation is added: the
    // markup must equal the source exactly.
    EXPECT_EQ(Utf8(doc->node().xml()), open + "x" + close);
    // The only text is at the innermost level, so reading it from the document passes through
    // every element.
    EXPECT_EQ(doc->node().text(), u"x");
}

} // namespace
} // namespace xmldom::testing
