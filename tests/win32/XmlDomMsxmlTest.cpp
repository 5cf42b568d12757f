// The DOM adapter over MSXML: its operations and their raise-or-return
// conventions, which match the adapter over libxml2, and the DOM's own
// answers that the Windows build keeps.
#include "Tessmark/CallGuard.h"
#include "xmldom/XMLDom.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace xmldom {
namespace {

std::string Utf8(std::u16string_view text) {
    return tessmark::ToUtf8(text);
}

ComPtr<XmlDocument> NewDocument() {
    ComPtr<XmlDocument> doc;
    EXPECT_EQ(CreateXmlDocument(doc), S_OK);
    return doc;
}

ComPtr<XmlDocument> Parse(std::u16string_view xml) {
    ComPtr<XmlDocument> doc = NewDocument();
    const std::u16string text(xml);
    EXPECT_TRUE(doc->loadXML(text.c_str())) << Utf8(xml) << "\n" << doc->parseErrorReason();
    doc->setProperty(u"SelectionLanguage", u"XPath");
    return doc;
}

std::vector<std::string> SelectTexts(const XmlNode& context, std::u16string_view expression) {
    XmlNodeList list = context.selectNodes(expression);
    std::int32_t count = -1;
    EXPECT_EQ(list.length(&count), S_OK);
    std::vector<std::string> texts;
    for (std::int32_t i = 0; i < count; ++i) {
        XmlNode node;
        EXPECT_EQ(list.item(i, node), S_OK);
        texts.push_back(Utf8(node.text()));
    }
    return texts;
}

// The code a raising call ends with at the module's boundary.
template <typename Work> HRESULT Raised(Work&& work) {
    return tessmark::CallGuarded([&] {
        work();
        return S_OK;
    });
}

TEST(XmlDomMsxml, LoadsAndReplacesContent) {
    ComPtr<XmlDocument> doc = NewDocument();
    EXPECT_FALSE(doc->documentElement()) << "a new document is empty";
    EXPECT_TRUE(doc->loadXML(u"<a><b/></a>"));
    EXPECT_TRUE(doc->parseErrorReason().empty());
    EXPECT_EQ(doc->documentElement().nodeName(), u"a");
    EXPECT_TRUE(doc->loadXML(u"<c/>"));
    EXPECT_EQ(doc->documentElement().nodeName(), u"c");

    for (const char16_t* broken : {u"<a>", u"text only", u"<a></b>", u""}) {
        SCOPED_TRACE(Utf8(broken));
        EXPECT_FALSE(doc->loadXML(broken)) << "a parse error is a result, not a failure";
        EXPECT_FALSE(doc->parseErrorReason().empty());
        EXPECT_FALSE(doc->documentElement());
    }
    EXPECT_FALSE(doc->loadXML(static_cast<const char16_t*>(nullptr))) << "null is empty text";
}

TEST(XmlDomMsxml, NarrowTextIsInTheAnsiCodePage) {
    const char narrow[] = "<a>caf\xE9</a>";
    wchar_t expected[16] = {};
    const int units = MultiByteToWideChar(CP_ACP, 0, "caf\xE9", 4, expected, 16);
    ComPtr<XmlDocument> doc = NewDocument();
    ASSERT_TRUE(doc->loadXML(std::string_view(narrow)));
    EXPECT_EQ(doc->documentElement().text(),
              std::u16string(reinterpret_cast<const char16_t*>(expected), units));
}

TEST(XmlDomMsxml, NodeTypesAndNames) {
    ComPtr<XmlDocument> doc =
        Parse(u"<?xml version=\"1.0\"?><r a=\"1\">t<![CDATA[c]]><!--m--><?pi d?><e/></r>");
    EXPECT_EQ(doc->node().nodeType(), NODE_DOCUMENT);
    EXPECT_EQ(doc->node().nodeName(), u"#document");
    XmlNode root = doc->documentElement();
    struct Expected {
        std::int32_t type;
        const char16_t* name;
    };
    const Expected children[] = {{NODE_TEXT, u"#text"},
                                 {NODE_CDATA_SECTION, u"#cdata-section"},
                                 {NODE_COMMENT, u"#comment"},
                                 {NODE_PROCESSING_INSTRUCTION, u"pi"},
                                 {NODE_ELEMENT, u"e"}};
    XmlNode child = root.firstChild();
    for (const Expected& expected : children) {
        ASSERT_TRUE(child);
        EXPECT_EQ(child.nodeType(), expected.type);
        EXPECT_EQ(child.nodeName(), expected.name);
        child = child.nextSibling();
    }
    EXPECT_FALSE(child) << "null past the last sibling";
    EXPECT_FALSE(root.firstChild().firstChild());
}

TEST(XmlDomMsxml, AttributesByQualifiedName) {
    ComPtr<XmlDocument> doc = Parse(u"<r xmlns:p=\"urn:p\" a=\"1\" p:b=\"2\">text</r>");
    XmlNamedNodeMap attributes = doc->documentElement().attributes();
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes.getNamedItem(u"a").text(), u"1");
    EXPECT_EQ(attributes.getNamedItem(u"p:b").text(), u"2");
    // Namespace declarations ("xmlns:p") are left out: Wine's MSXML does not
    // serve them by name, where Windows' own and the libxml2 adapter do
    // (README, "Differences on Windows").
    EXPECT_FALSE(attributes.getNamedItem(u"missing"));
    EXPECT_FALSE(attributes.getNamedItem(u"A")) << "names are case-sensitive";
    EXPECT_FALSE(doc->documentElement().firstChild().attributes()) << "a text node has none";
}

TEST(XmlDomMsxml, TextAndXml) {
    ComPtr<XmlDocument> doc = Parse(u"<r>\n  <v>Ada</v>\n  <v>Lovelace</v>\n</r>");
    XmlNode root = doc->documentElement();
    EXPECT_EQ(root.text(), u"Ada Lovelace");
    std::u16string text;
    EXPECT_EQ(root.getText(text), S_OK);
    EXPECT_EQ(text, u"Ada Lovelace");
    std::u16string xml;
    EXPECT_EQ(root.getXml(xml), S_OK);
    EXPECT_EQ(xml, root.xml());
    EXPECT_EQ(Parse(u"<a x=\"1\">&amp;<b/></a>")->documentElement().xml(),
              u"<a x=\"1\">&amp;<b/></a>");
}

TEST(XmlDomMsxml, SelectNodesInXPath) {
    ComPtr<XmlDocument> doc = Parse(u"<lib><book id=\"1\"><t>Alpha</t></book>"
                                    u"<book id=\"2\"><t>Beta</t></book></lib>");
    EXPECT_EQ(doc->selectionLanguage(), u"XPath");
    using Texts = std::vector<std::string>;
    EXPECT_EQ(SelectTexts(*doc, u"//t"), (Texts{"Alpha", "Beta"}));
    EXPECT_EQ(SelectTexts(*doc, u"//book/@id"), (Texts{"1", "2"}));
    EXPECT_EQ(SelectTexts(*doc, u"/lib/book[last()]/t"), (Texts{"Beta"}));
    XmlNode first = doc->documentElement().firstChild();
    EXPECT_EQ(SelectTexts(first, u"t"), (Texts{"Alpha"})) << "the node is the context";
    EXPECT_EQ(SelectTexts(*doc, u"/nothing"), Texts{}) << "no match is an empty list";
}

TEST(XmlDomMsxml, RejectedExpressionsRaise) {
    ComPtr<XmlDocument> doc = Parse(u"<a><b/></a>");
    for (const char16_t* expression : {u"//b[", u"count(/a)", u"p:b", u"///"}) {
        SCOPED_TRACE(Utf8(expression));
        EXPECT_LT(Raised([&] { doc->selectNodes(expression); }), 0);
    }
}

TEST(XmlDomMsxml, NodeListReadsReturnCodes) {
    ComPtr<XmlDocument> doc = Parse(u"<a><b/><b/></a>");
    XmlNodeList list = doc->selectNodes(u"//b");
    EXPECT_EQ(list.length(nullptr), E_POINTER);
    XmlNode node;
    EXPECT_EQ(list.item(2, node), S_FALSE);
    EXPECT_FALSE(node);
    EXPECT_EQ(list.item(-1, node), S_FALSE);
    EXPECT_EQ(list.item(1, node), S_OK);
    EXPECT_TRUE(node);
}

TEST(XmlDomMsxml, NodesOutliveTheirDocumentWhileItsTreeIsHeld) {
    XmlTree tree;
    XmlNode root;
    {
        ComPtr<XmlDocument> doc = Parse(u"<a>kept</a>");
        tree = doc->tree();
        root = tree.documentElement();
        ASSERT_TRUE(doc->loadXML(u"<other/>"));
        EXPECT_EQ(root.nodeName(), u"a") << "a reload leaves the held nodes as they were";
    }
    EXPECT_EQ(root.text(), u"kept");
    EXPECT_EQ(root.nodeName(), u"a");
}

TEST(XmlDomMsxml, RefusedPropertyRaises) {
    ComPtr<XmlDocument> doc = NewDocument();
    EXPECT_LT(Raised([&] { doc->setProperty(u"NoSuchProperty", u"x"); }), 0);
    EXPECT_EQ(doc->selectionLanguage(), u"XSLPattern") << "unchanged until a language is set";
}

HRESULT injected = S_OK;
const char* injectedAt = nullptr;

HRESULT FailAt(const char* operation) {
    return injectedAt && std::string(operation) == injectedAt ? injected : S_OK;
}

TEST(XmlDomMsxml, InjectedFaultsRaiseOrReturnAsTheOperationDoes) {
    ComPtr<XmlDocument> doc = Parse(u"<a x=\"1\"><b/></a>");
    XmlNode root = doc->documentElement();
    XmlNodeList list = doc->selectNodes(u"//b");
    SetFaultHookForTesting(&FailAt);
    injected = static_cast<HRESULT>(0x80070005u);
    struct RaisingCase {
        const char* operation;
        std::function<void()> call;
    };
    const RaisingCase raising[] = {
        {"loadXML", [&] { doc->loadXML(u"<a/>"); }},
        {"documentElement", [&] { doc->documentElement(); }},
        {"setProperty", [&] { doc->setProperty(u"SelectionLanguage", u"XPath"); }},
        {"nodeType", [&] { root.nodeType(); }},
        {"nodeName", [&] { root.nodeName(); }},
        {"firstChild", [&] { root.firstChild(); }},
        {"nextSibling", [&] { root.nextSibling(); }},
        {"attributes", [&] { root.attributes(); }},
        {"text", [&] { root.text(); }},
        {"xml", [&] { root.xml(); }},
        {"selectNodes", [&] { root.selectNodes(u"b"); }},
    };
    for (const RaisingCase& c : raising) {
        SCOPED_TRACE(c.operation);
        injectedAt = c.operation;
        EXPECT_EQ(Raised(c.call), injected);
    }
    std::u16string out;
    std::int32_t count = 0;
    XmlNode node;
    ComPtr<XmlDocument> created;
    injectedAt = "text";
    EXPECT_EQ(root.getText(out), injected);
    injectedAt = "xml";
    EXPECT_EQ(root.getXml(out), injected);
    injectedAt = "length";
    EXPECT_EQ(list.length(&count), injected);
    injectedAt = "item";
    EXPECT_EQ(list.item(0, node), injected);
    injectedAt = "CreateXmlDocument";
    EXPECT_EQ(CreateXmlDocument(created), injected);
    EXPECT_FALSE(created);
    SetFaultHookForTesting(nullptr);
    injectedAt = nullptr;
}

} // namespace
} // namespace xmldom
