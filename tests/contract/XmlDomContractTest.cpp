// The DOM adapter's contract, run against the implementation the build takes
// (libxml2 on Linux, MSXML under Wine): what both answer alike, and in one
// table the rows where they differ, each with both answers. The README's
// table of Windows differences is checked against those rows.
#include "XmlDomContractSupport.h"

#include "Tessmark/CallGuard.h"

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace xmldom::testing {
namespace {

using Texts = std::vector<std::string>;

// The code a raising call ends with at the module's boundary.
template <typename Work> HRESULT Raised(Work&& work) {
    // Work that returns normally yields S_OK, so a call that was expected to raise and did not
    // shows up as a code mismatch.
    return tessmark::CallGuarded([&] {
        work();
        return S_OK;
    });
}

// The description a raising call ends with, or "(none)" when it does not raise.
template <typename Work> std::string RaisedDescription(Work&& work) {
    // "(none)" keeps a call that did not raise apart from one that raised with an empty
    // description, which is what the XPathFailure row expects of MSXML. An exception of another
    // type passes through and fails the test.
    try {
        work();
    } catch (const ComError& error) {
        return error.description();
    }
    return "(none)";
}

// ---- What both implementations answer alike --------------------------------

TEST(XmlDomContract, LoadsAndReplacesContent) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    EXPECT_FALSE(doc->documentElement()) << "a new document is empty";
    EXPECT_TRUE(doc->loadXML(u"<a><b/></a>"));
    EXPECT_TRUE(doc->parseErrorReason().empty());
    EXPECT_EQ(doc->documentElement().nodeName(), u"a");
    // No reset is needed between loads: the second load on the same document replaces the first
    // tree.
    EXPECT_TRUE(doc->loadXML(u"<c/>"));
    EXPECT_EQ(doc->documentElement().nodeName(), u"c");
    // The document still holds <c/> when the first of these is loaded, so the check for no root
    // element also shows that a failed load drops the earlier content. The four inputs are an
    // unclosed element, a mismatched end tag, empty text and text without a root.
    for (const char16_t* broken : {u"<a>", u"<a></b>", u"", u"text"}) {
        SCOPED_TRACE(Utf8(broken));
        EXPECT_FALSE(doc->loadXML(broken)) << "a parse error is a result, not a failure";
        EXPECT_FALSE(doc->parseErrorReason().empty());
        EXPECT_FALSE(doc->documentElement());
    }
    EXPECT_FALSE(doc->loadXML(static_cast<const char16_t*>(nullptr))) << "null is empty text";
}

TEST(XmlDomContract, NodeTypesAndNames) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse(u"<?xml version=\"1.0\"?><r a=\"1\">t<![CDATA[c]]><!--m--><?pi d?><e/></r>");
    EXPECT_EQ(doc->node().nodeType(), NODE_DOCUMENT);
    EXPECT_EQ(doc->node().nodeName(), u"#document");
    const XmlNode root = doc->documentElement();
    struct Expected {
        std::int32_t type;
        const char16_t* name;
    };
    // In document order, since the loop below walks the siblings in step with this array.
    const Expected children[] = {{NODE_TEXT, u"#text"},
                                 {NODE_CDATA_SECTION, u"#cdata-section"},
                                 {NODE_COMMENT, u"#comment"},
                                 {NODE_PROCESSING_INSTRUCTION, u"pi"},
                                 {NODE_ELEMENT, u"e"}};
    XmlNode child = root.firstChild();
    for (const Expected& expected : children) {
        // Stops the test at a missing child. An empty node answers the calls below too, so going
        // on would only add misleading mismatches.
        ASSERT_TRUE(child);
        EXPECT_EQ(child.nodeType(), expected.type);
        EXPECT_EQ(child.nodeName(), expected.name);
        // hasName has to agree with nodeName for every kind of node here, including the fixed
        // names that begin with "#".
        EXPECT_TRUE(child.hasName(expected.name));
        EXPECT_FALSE(child.hasName(u"r"));
        child = child.nextSibling();
    }
    EXPECT_FALSE(child) << "the empty node past the last sibling";
    // The first child is the text "t", and a text node has no children.
    EXPECT_FALSE(root.firstChild().firstChild());
    EXPECT_TRUE(root.hasName(u"r"));
    EXPECT_FALSE(root.hasName(u"R")) << "names are case-sensitive";
    // A name that begins with the real one, and below it the empty name, catch a comparison that
    // stops at the end of the shorter string.
    EXPECT_FALSE(root.hasName(u"r2"));
    EXPECT_FALSE(root.hasName(u""));
}

TEST(XmlDomContract, PrefixedAndNonAsciiNamesComparedAsWritten) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse(u"<p:caf\u00E9 xmlns:p=\"urn:p\" p:\u00FC=\"1\" \U0001D49C=\"2\"/>");
    const XmlNode root = doc->documentElement();
    EXPECT_EQ(root.nodeName(), u"p:caf\u00E9");
    EXPECT_TRUE(root.hasName(u"p:caf\u00E9"));
    EXPECT_FALSE(root.hasName(u"caf\u00E9"));
    // As long as the real name in UTF-16 and different only in its last unit, so a match on length
    // or on the leading part is not enough.
    EXPECT_FALSE(root.hasName(u"p:cafe"));
    const XmlNamedNodeMap attributes = root.attributes();
    EXPECT_EQ(attributes.getNamedItem(u"p:\u00FC").text(), u"1");
    EXPECT_EQ(attributes.getNamedItem(u"\U0001D49C").text(), u"2");
    // The local name alone finds nothing, because the attribute was written with its prefix.
    EXPECT_FALSE(attributes.getNamedItem(u"\u00FC"));
}

TEST(XmlDomContract, AttributesByQualifiedName) {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\">text</r>");
    const XmlNamedNodeMap attributes = doc->documentElement().attributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes.getNamedItem(u"a").text(), u"1");
    EXPECT_EQ(attributes.getNamedItem(u"p:b").text(), u"2");
    EXPECT_EQ(attributes.getNamedItem(u"p:b").nodeType(), NODE_ATTRIBUTE);
    EXPECT_FALSE(attributes.getNamedItem(u"missing"));
    EXPECT_FALSE(attributes.getNamedItem(u"A")) << "names are case-sensitive";
    EXPECT_FALSE(attributes.getNamedItem(u"b")) << "the prefix is part of the name";
    EXPECT_FALSE(doc->documentElement().firstChild().attributes()) << "a text node has none";
}

TEST(XmlDomContract, LoneSurrogatesReadAsReplacementCharacters) {
    struct Case {
        const char16_t* xml;
        const char16_t* expression;
        std::u16string text;
    };
    const Case cases[] = {
        {u"<a>x\xD800y</a>", u"/a", u"x\uFFFDy"},
        {u"<a>x\xDC00</a>", u"/a", u"x\uFFFD"},
        {u"<a>\xDC00\xD800</a>", u"/a", u"\uFFFD\uFFFD"},
        {u"<a>\xD800\xD800\xDC00</a>", u"/a", u"\uFFFD\U00010000"},
        {u"<a b=\"\xDBFF\"/>", u"/a/@b", u"\uFFFD"},
        {u"<a><!--\xD800--></a>", u"/a/comment()", u"\uFFFD"},
        {u"<a>\xD835\xDC9C</a>", u"/a", u"\U0001D49C"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Utf8(test.xml));
        tessmark::ComPtr<XmlDocument> doc = Parse(test.xml);
        const std::vector<XmlNode> nodes = Select(*doc, test.expression);
        // An assertion rather than an expectation, since front() on an empty vector is undefined.
        ASSERT_EQ(nodes.size(), 1u);
        EXPECT_EQ(nodes.front().text(), test.text);
    }
}

TEST(XmlDomContract, TextAndXml) {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<r>\n  <v>Ada</v>\n  <v>Lovelace</v>\n</r>");
    const XmlNode root = doc->documentElement();
    // The line end and indentation between the two elements read as a single space, and those at
    // either end of the root are gone.
    EXPECT_EQ(root.text(), u"Ada Lovelace");
    // Filled beforehand to show that getText replaces what the string holds, where appendText
    // below adds to it.
    std::u16string text = u"stale";
    EXPECT_EQ(root.getText(text), S_OK);
    EXPECT_EQ(text, u"Ada Lovelace");
    std::u16string appended = u"[";
    // The first child is already the first v element, so the indentation before it is not a node
    // of its own. The appended texts also meet without a space: the one in the root's text comes
    // from reading the parent.
    EXPECT_EQ(root.firstChild().appendText(appended), S_OK);
    EXPECT_EQ(root.firstChild().nextSibling().appendText(appended), S_OK);
    EXPECT_EQ(appended, u"[AdaLovelace") << "appended into the caller's buffer";
    std::u16string xml;
    EXPECT_EQ(root.getXml(xml), S_OK);
    EXPECT_EQ(xml, root.xml());
    // The ampersand comes out escaped again, and the markup comes back without added line ends.
    EXPECT_EQ(Parse(u"<a x=\"1\">&amp;<b/></a>")->documentElement().xml(),
              u"<a x=\"1\">&amp;<b/></a>");
}

TEST(XmlDomContract, SelectNodesInXPath) {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<lib><book id=\"1\"><t>Alpha</t></book>"
                                              u"<book id=\"2\"><t>Beta</t></book></lib>");
    EXPECT_EQ(doc->selectionLanguage(), u"XPath");
    EXPECT_EQ(SelectTexts(*doc, u"//t"), (Texts{"Alpha", "Beta"}));
    EXPECT_EQ(SelectTexts(*doc, u"//book/@id"), (Texts{"1", "2"}));
    // last() and the one-based book[2] below are XPath forms, so these rows also show that the
    // language set by Parse is in force.
    EXPECT_EQ(SelectTexts(*doc, u"/lib/book[last()]/t"), (Texts{"Beta"}));
    const XmlNode first = doc->documentElement().firstChild();
    EXPECT_EQ(SelectTexts(first, u"t"), (Texts{"Alpha"})) << "the node is the context";
    // The path may leave the context node: it goes up to lib and down to the second book.
    EXPECT_EQ(SelectTexts(first, u"../book[2]/t"), (Texts{"Beta"}));
    EXPECT_EQ(SelectTexts(*doc, u"/nothing"), Texts{}) << "no match is an empty list";
}

TEST(XmlDomContract, RejectedExpressionsRaise) {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<a><b/></a>");
    // Four different reasons end in the same code: an unclosed predicate, a result that is a
    // number and not nodes, a prefix bound to no namespace, and a malformed path.
    for (const char16_t* expression : {u"//b[", u"count(/a)", u"p:b", u"///"}) {
        SCOPED_TRACE(Utf8(expression));
        EXPECT_EQ(Raised([&] { doc->selectNodes(expression); }), E_FAIL);
    }
}

TEST(XmlDomContract, NodeListReadsReturnCodes) {
    tessmark::ComPtr<XmlDocument> doc = Parse(u"<a><b/><b/></a>");
    const XmlNodeList list = doc->selectNodes(u"//b");
    EXPECT_EQ(list.length(nullptr), E_POINTER);
    // Starts as a real node, so that the check after the next call can tell a cleared result from
    // an untouched one.
    XmlNode node = doc->documentElement();
    // The two nodes have indexes 0 and 1. S_FALSE counts as success for SUCCEEDED, so a caller has
    // to compare with S_OK to know that it got a node.
    EXPECT_EQ(list.item(2, node), S_FALSE);
    EXPECT_FALSE(node) << "out of range leaves the empty node";
    EXPECT_EQ(list.item(-1, node), S_FALSE);
    EXPECT_EQ(list.item(1, node), S_OK);
    EXPECT_TRUE(node.hasName(u"b"));
}

TEST(XmlDomContract, NodesOutliveTheirDocumentWhileItsTreeIsHeld) {
    // Declared outside the block, so that both outlive the document released at its end.
    XmlTree tree;
    XmlNode root;
    {
        tessmark::ComPtr<XmlDocument> doc = Parse(u"<a>kept<b/></a>");
        // Taken before the reload: the tree held here is the one root belongs to, and the document
        // moves on to another.
        tree = doc->tree();
        root = tree.documentElement();
        ASSERT_TRUE(doc->loadXML(u"<other/>"));
        EXPECT_EQ(root.nodeName(), u"a") << "a reload leaves the held nodes as they were";
        EXPECT_EQ(doc->documentElement().nodeName(), u"other");
    }
    EXPECT_EQ(root.text(), u"kept");
    EXPECT_EQ(root.firstChild().nextSibling().nodeName(), u"b");
    // Selection works from a held node too, with the document object already released.
    EXPECT_EQ(Select(root, u"b").size(), 1u);
}

TEST(XmlDomContract, TheEmptyNodeAnswersEverything) {
    // Every call answers with an empty or zero value, so a chain such as
    // attributes().getNamedItem() needs no check at each step.
    const XmlNode empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.nodeType(), 0);
    EXPECT_EQ(empty.nodeName(), u"");
    EXPECT_FALSE(empty.firstChild());
    EXPECT_FALSE(empty.nextSibling());
    EXPECT_FALSE(empty.attributes());
    EXPECT_FALSE(empty.attributes().getNamedItem(u"a"));
    EXPECT_EQ(empty.text(), u"");
    EXPECT_EQ(empty.xml(), u"");
    // Begins at -1, so a count of 0 must have been written by the call.
    std::int32_t count = -1;
    EXPECT_EQ(empty.selectNodes(u"/a").length(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(XmlTree().documentElement());
}

TEST(XmlDomContract, RefusedPropertyRaises) {
    tessmark::ComPtr<XmlDocument> doc = NewDocument();
    // A failed HRESULT is negative. The test asks only for failure and leaves the exact code open.
    EXPECT_LT(Raised([&] { doc->setProperty(u"NoSuchProperty", u"x"); }), 0);
    // NewDocument sets no selection language, unlike Parse, so this reads the default.
    EXPECT_EQ(doc->selectionLanguage(), u"XSLPattern") << "unchanged until a language is set";
}

// ---- Where the implementations differ -------------------------------------

// One observable answer: what a row reads from its document.
using Read = std::function<std::string(XmlDocument&)>;

// A count other than one is returned as text, such as "(0 nodes)", so it appears in the row's
// comparison next to the expected answer instead of being read as a node.
std::string TextOf(XmlDocument& doc, std::u16string_view expression) {
    const std::vector<XmlNode> nodes = Select(doc, expression);
    return nodes.size() == 1 ? Utf8(nodes.front().text())
                             : "(" + std::to_string(nodes.size()) + " nodes)";
}
std::string XmlOf(XmlDocument& doc, std::u16string_view expression) {
    const std::vector<XmlNode> nodes = Select(doc, expression);
    return nodes.size() == 1 ? Utf8(nodes.front().xml())
                             : "(" + std::to_string(nodes.size()) + " nodes)";
}

// Holds one observation and the answer expected from each implementation, as UTF-8. The readme
// text has to match the table cell character for character, because the README test searches for
// it.
struct DifferenceRow {
    const char* name;
    /// The "What" cell of the README's row for this difference.
    const char* readme;
    const char16_t* xml; // null: the row parses for itself
    Read read;
    const char* libxml2;
    const char* msxml;
};

// GoogleTest finds this function by argument-dependent lookup and prints the row's name for a
// parameter, not its raw bytes.
void PrintTo(const DifferenceRow& row, std::ostream* out) {
    *out << row.name;
}

// The last two strings of a row are the libxml2 answer and then the MSXML one. A new row becomes a
// test of its own and also needs its row in the README.
const DifferenceRow kDifferences[] = {
    {"TextNodeEdges", "`text` of a text node", u"<r>Page <x/> of 2</r>",
     [](XmlDocument& doc) {
         // The bar makes the edge spaces visible: the nodes are "Page " and " of 2", so keeping
         // both spaces gives "Page | of 2" and trimming them gives "Page|of 2".
         return TextOf(doc, u"/r/text()[1]") + "|" + TextOf(doc, u"/r/text()[2]");
     },
     "Page | of 2", "Page|of 2"},
    {"EntityReference", "internal entity references",
     u"<!DOCTYPE r [<!ENTITY co \"Corvane\">]><r>&co;</r>",
     [](XmlDocument& doc) { return Utf8(doc.documentElement().firstChild().xml()); }, "Corvane",
     "&co;"},
    {"DeclarationByName", "namespace declarations by name (`getNamedItem(\"xmlns:p\")`)",
     u"<r xmlns:p=\"urn:p\"/>",
     [](XmlDocument& doc) {
         // The lookup may give the empty node, whose text is also empty. "(none)" keeps that apart
         // from a declaration with an empty value.
         const XmlNode declaration = doc.documentElement().attributes().getNamedItem(u"xmlns:p");
         return declaration ? Utf8(declaration.text()) : std::string("(none)");
     },
     "urn:p", "(none)"},
    {"XPathFailure", "XPath failures", u"<r/>",
     [](XmlDocument& doc) { return RaisedDescription([&] { doc.selectNodes(u"/r["); }); },
     "Invalid expression", ""},
    {"CommentLineEnds", "`xml` of comments and processing instructions",
     u"<r><!--a\nb--><?pi c\nd?></r>",
     [](XmlDocument& doc) {
         return XmlOf(doc, u"/r/comment()") + "|" + XmlOf(doc, u"/r/processing-instruction()");
     },
     "<!--a\r\nb-->|<?pi c\r\nd?>", "<!--a\nb-->|<?pi c\nd?>"},
    {"EmptyContent", "`xml` of an element without content (`<a></a>`, `<a>  </a>`)",
     u"<r><a></a><b>  </b></r>",
     [](XmlDocument& doc) { return XmlOf(doc, u"/r/a") + "|" + XmlOf(doc, u"/r/b"); },
     "<a></a>|<b>\r\n</b>", "<a/>|<b/>"},
    {"DeclarationOrder", "`xml` of namespace declarations and attributes",
     u"<r x=\"1\" xmlns:p=\"urn:p\"/>", [](XmlDocument& doc) { return XmlOf(doc, u"/r"); },
     "<r x=\"1\" xmlns:p=\"urn:p\"/>", "<r xmlns:p=\"urn:p\" x=\"1\"/>"},
    {"PreservedWhiteSpace", "`text` of a white-space node under `xml:space=\"preserve\"`",
     u"<r xml:space=\"preserve\"><a/>\n<b/></r>",
     [](XmlDocument& doc) { return "[" + TextOf(doc, u"/r/text()") + "]"; }, "[\n]", "[]"},
    {"DeclaredEncoding", "mark-up that declares an encoding", nullptr,
     [](XmlDocument& doc) {
         // Loaded here and not through Parse, which expects every markup to parse, while one of
         // the two implementations refuses this one.
         return doc.loadXML(u"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r/>") ? "parsed"
                                                                                   : "refused";
     },
     "parsed", "refused"},
    {"Indentation", "where `xml` writes a line end and indentation",
     u"<r><a><b/></a><c>\n<d/>t</c></r>",
     [](XmlDocument& doc) { return XmlOf(doc, u"/r/a") + "|" + XmlOf(doc, u"/r/c"); },
     "<a><b/></a>|<c>\r\n\t<d/>t</c>", "<a>\r\n\t<b/>\r\n</a>|<c><d/>t</c>"},
    {"AttributeBeyondAscii", "`xml` of attribute values beyond ASCII",
     u"<r a=\"caf\u00E9\" b=\"\U0001D49C\">\u00E9</r>",
     [](XmlDocument& doc) { return XmlOf(doc, u"/r"); },
     "<r a=\"caf\u00E9\" b=\"\U0001D49C\">\u00E9</r>",
     "<r a=\"caf&#xE9;\" b=\"&#x1D49C;\">\u00E9</r>"},
    {"CarriageReturn", "`xml` of a carriage return in text (`&#13;`)", u"<r>a&#13;b</r>",
     [](XmlDocument& doc) { return XmlOf(doc, u"/r"); }, "<r>a\r\nb</r>", "<r>a&#13;b</r>"},
    {"NamespaceErrors",
     "namespace errors (an undeclared prefix, `xmlns:p=\"\"`, the prefixes `xml` and `xmlns` "
     "declared)",
     nullptr,
     [](XmlDocument& doc) {
         // One letter for each markup in turn, P for parsed and R for refused, so a mismatch shows
         // which of them changed. They can share one document because each load replaces the last.
         std::string answers;
         for (const char16_t* xml : {u"<p:r/>", u"<r p:a=\"1\"/>", u"<r xmlns:p=\"\"/>",
                                     u"<r xmlns:xml=\"urn:x\"/>", u"<r xmlns:xmlns=\"urn:x\"/>"})
             answers += doc.loadXML(xml) ? "P" : "R";
         return answers;
     },
     "RRRRR", "PPPPP"},
    {"ExternalEntity", "external entity references",
     u"<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>a&e;b</r>",
     [](XmlDocument& doc) { return XmlOf(doc, u"/r") + "|" + TextOf(doc, u"/r"); }, "<r>ab</r>|ab",
     "<r>a&e;b</r>|ab"},
};

class XmlDomDifferences : public ::testing::TestWithParam<DifferenceRow> {};

TEST_P(XmlDomDifferences, EachImplementationGivesItsOwnAnswer) {
    const DifferenceRow& row = GetParam();
    // A row without markup gets an empty document and loads its own text in read. That document
    // has no selection language set, so such a row should not rely on XPath.
    tessmark::ComPtr<XmlDocument> doc = row.xml ? Parse(row.xml) : NewDocument();
    // Only the answer of the implementation in this build is compared. The other column is checked
    // by a build for the other platform.
    const std::string expected =
        kImplementation == Implementation::Libxml2 ? row.libxml2 : row.msxml;
    EXPECT_EQ(row.read(*doc), expected);
    // Compares the contents of the two strings, not their addresses.
    EXPECT_STRNE(row.libxml2, row.msxml) << "a row that does not differ belongs above";
}

// The row names become part of the test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, XmlDomDifferences, ::testing::ValuesIn(kDifferences),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef TESSMARK_README
// Every difference row has its row in the README's table of Windows
// differences, so that the table cannot drop one.
TEST(XmlDomDifferencesReadme, EveryRowIsInTheReadmeTable) {
    std::ifstream readme(TESSMARK_README);
    // Without this, a wrong path would read as empty text and be reported as a missing heading.
    ASSERT_TRUE(readme) << TESSMARK_README;
    std::stringstream content;
    content << readme.rdbuf();
    const std::string text = content.str();
    const std::size_t table = text.find("#### Differences on Windows");
    ASSERT_NE(table, std::string::npos);
    // The section runs to the next second-level heading; deeper ones do not match, because a space
    // must follow "##". If no such heading follows, find returns npos, and the large count left
    // after the subtraction makes substr take the rest of the text.
    const std::string section = text.substr(table, text.find("\n## ", table) - table);
    for (const DifferenceRow& row : kDifferences) {
        // The line start and the bars on both sides tie the match to a whole first cell, so a
        // longer description or the same words in another column do not count.
        EXPECT_NE(section.find("\n| " + std::string(row.readme) + " |"), std::string::npos)
            << row.name << ": no README row \"" << row.readme << "\"";
    }
}
#endif

} // namespace
} // namespace xmldom::testing
