// selectNodes: XPath 1.0 from a context node, its errors, and node lists.
#include "XmlDomTestSupport.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>

#include <algorithm>

namespace xmldom::testing {
namespace {

// The third book sits one level deeper than the others, so paths by child steps and by descent
// give different counts. p:note is there for the prefix tests.
constexpr const char* kLibrary = "<lib xmlns:p=\"urn:p\">"
                                 "<book id=\"1\"><title>Alpha</title><p:note>n1</p:note></book>"
                                 "<book id=\"2\"><title>Beta</title></book>"
                                 "<shelf><book id=\"3\"><title>Gamma</title></book></shelf>"
                                 "</lib>";

std::vector<std::string> Texts(const std::vector<XmlNode>& nodes) {
    std::vector<std::string> texts;
    for (const XmlNode& node : nodes)
        texts.push_back(Utf8(node.text()));
    return texts;
}

class XmlDomSelect : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so a property set in one does not carry
    // over to another.
    tessmark::ComPtr<XmlDocument> doc_ = Parse(kLibrary);
};

TEST_F(XmlDomSelect, ResultsAreInDocumentOrder) {
    using Texts_ = std::vector<std::string>;
    EXPECT_EQ(Texts(Select(*doc_, "//title")), (Texts_{"Alpha", "Beta", "Gamma"}));
    // The first operand finds Gamma, which comes last in the document. The merged list must still
    // begin with Alpha.
    EXPECT_EQ(Texts(Select(*doc_, "//shelf/book/title | /lib/book/title")),
              (Texts_{"Alpha", "Beta", "Gamma"}));
    // preceding runs backwards from Gamma, yet the list comes in document order: Alpha, then Beta.
    EXPECT_EQ(Texts(Select(*doc_, "(//title)[last()]/preceding::title")),
              (Texts_{"Alpha", "Beta"}));
    EXPECT_EQ(Texts(Select(*doc_, "//book/@id")), (Texts_{"1", "2", "3"}));
    EXPECT_EQ(Texts(Select(*doc_, "//title/text()")), (Texts_{"Alpha", "Beta", "Gamma"}));
}

TEST_F(XmlDomSelect, ContextIsTheNode) {
    XmlNode shelf = SelectOne(*doc_, "/lib/shelf");
    ASSERT_TRUE(shelf);
    EXPECT_EQ(Texts(Select(shelf, "book/title")), (std::vector<std::string>{"Gamma"}));
    EXPECT_EQ(Texts(Select(shelf, "../book[@id='2']")), (std::vector<std::string>{"Beta"}));
    // A path that starts at the root ignores the context, so titles outside the shelf are found as
    // well.
    EXPECT_EQ(Select(shelf, "//title").size(), 3u);
    EXPECT_EQ(Select(shelf, ".")[0].nodeName(), u"shelf");
    // An attribute can be a context too, and its parent step leads to the element that carries it.
    XmlNode id = SelectOne(*doc_, "/lib/book[1]/@id");
    ASSERT_TRUE(id);
    EXPECT_EQ(Texts(Select(id, "../title")), (std::vector<std::string>{"Alpha"}));
}

TEST_F(XmlDomSelect, NoMatchIsAnEmptyList) {
    for (const char* expression : {"/nothing", "//book[@id='9']", "/lib/book/title/@x", "/*[2]"}) {
        XmlNodeList list = doc_->selectNodes(Utf16(expression));
        // Starts at -1 so that a length call that left it untouched could not pass for an empty
        // list.
        std::int32_t count = -1;
        EXPECT_EQ(list.length(&count), S_OK);
        EXPECT_EQ(count, 0) << expression;
    }
}

TEST_F(XmlDomSelect, SelectionLanguageIsStored) {
    doc_->setProperty(u"SelectionLanguage", u"XPath");
    EXPECT_EQ(doc_->selectionLanguage(), u"XPath");
    // The position counts within a parent: the second book of lib qualifies, while the one in the
    // shelf is the first of its own parent. Hence 1.
    EXPECT_EQ(Select(*doc_, "//book[2]/title").size(), 1u);
    // A refused value or name must throw and leave the stored language as it was, which the last
    // check confirms.
    EXPECT_THROW(doc_->setProperty(u"SelectionLanguage", u"Regex"), ComError);
    EXPECT_THROW(doc_->setProperty(u"NoSuchProperty", u"XPath"), ComError);
    EXPECT_EQ(doc_->selectionLanguage(), u"XPath");
}

TEST_F(XmlDomSelect, NamespaceNodesStayValid) {
    // The nodes are read after the selection has returned, so they must not depend on anything
    // that ended with the evaluation. The xml declaration is in scope on each element without
    // being written.
    XmlNodeList list = doc_->selectNodes(u"/lib/namespace::*");
    std::vector<std::string> names;
    std::int32_t count = 0;
    ASSERT_EQ(list.length(&count), S_OK);
    for (std::int32_t i = 0; i < count; ++i) {
        XmlNode node;
        ASSERT_EQ(list.item(i, node), S_OK);
        EXPECT_EQ(node.nodeType(), NODE_ATTRIBUTE);
        names.push_back(Utf8(node.nodeName()) + "=" + Utf8(node.text()));
    }
    // The order of namespace nodes is up to the implementation, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"xmlns:p=urn:p",
                                               "xmlns:xml=http://www.w3.org/XML/1998/namespace"}));
}

// The DOM binds no prefix but "xml" for expressions.
TEST_F(XmlDomSelect, OnlyTheXmlPrefixIsBound) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a xml:lang=\"en\"><b xml:lang=\"de\"/></a>");
    EXPECT_EQ(Texts(Select(*doc, "//@xml:lang")), (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(Select(*doc, "//*[lang('de')]").size(), 1u);
    // With p unbound, local-name() is the way to reach p:note.
    EXPECT_EQ(Select(*doc_, "//*[local-name()='note']").size(), 1u);
}

// The expression is a string_view so that it can carry a NUL: in EmbeddedNul the length of 7 is
// four characters, the NUL and two more, where a plain C string would end at /lib.
struct ErrorCase {
    const char* name;
    std::string_view expression;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomSelectErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(XmlDomSelectErrors, RaiseEFailWithLibxml2sMessage) {
    tessmark::ComPtr<XmlDocument> doc = Parse(kLibrary);
    try {
        doc->selectNodes(Utf16(GetParam().expression));
        // Reached only if nothing was thrown. Without it a selection that succeeds would pass
        // unnoticed.
        ADD_FAILURE() << "no error for " << GetParam().expression;
    } catch (const ComError& error) {
        EXPECT_EQ(error.code(), E_FAIL);
        EXPECT_EQ(error.description(), GetParam().message);
    }
}

// "//p:note" fails although the document declares p, because its declarations are not taken over.
// "/none/q:x" fails although no node leads to the second step, so prefixes are judged apart from
// evaluation. xml is bound, so xml:f() gets as far as the missing function. count(//book)
// evaluates well, but to a number and not to nodes.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomSelectErrors,
    ::testing::Values(
        ErrorCase{"Syntax", "/lib/[", "Invalid expression"},
        ErrorCase{"Empty", "", "Invalid expression"},
        ErrorCase{"UnfinishedLiteral", "//book[@id='1]", "Unfinished literal"},
        ErrorCase{"PrefixFromTheDocument", "//p:note", "Undefined namespace prefix"},
        ErrorCase{"PrefixNeverEvaluated", "/none/q:x", "Undefined namespace prefix"},
        ErrorCase{"PrefixedFunction", "q:f()", "Undefined namespace prefix"},
        ErrorCase{"PrefixedFunctionSpaced", "/lib[q:f ('x')]", "Undefined namespace prefix"},
        ErrorCase{"PrefixedVariable", "$q:v", "Undefined namespace prefix"},
        ErrorCase{"UnknownFunction", "nosuch(1)", "Unregistered function"},
        ErrorCase{"XmlPrefixedFunction", "xml:f()", "Unregistered function"},
        ErrorCase{"Variable", "$v", "Undefined variable"},
        ErrorCase{"Arity", "count()", "Invalid number of arguments"},
        ErrorCase{"Number", "count(//book)", "Invalid type"},
        ErrorCase{"String", "string(/lib)", "Invalid type"},
        ErrorCase{"Boolean", "1 = 1", "Invalid type"},
        ErrorCase{"EmbeddedNul", std::string_view("/lib\0/x", 7), "Invalid expression"}),
    [](const auto& info) { return std::string(info.param.name); });

// A colon inside a literal, in either kind of quotes, and the double colon of an axis must not be
// taken for a prefix.
TEST(XmlDomSelectErrors, PrefixInsideLiteralIsNoPrefix) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a v=\"q:f()\"/>");
    EXPECT_EQ(Select(*doc, "/a[@v='q:f()']").size(), 1u);
    EXPECT_EQ(Select(*doc, "/a[@v=\"q:f()\"]").size(), 1u);
    EXPECT_EQ(Select(*doc, "/child::a[contains(@v, ':')]").size(), 1u);
}

TEST(XmlDomSelectErrors, ReportNothingOnLibxml2sChannels) {
    // Made before the parse so that it watches the whole test.
    const Libxml2ChannelSpy spy;

    tessmark::ComPtr<XmlDocument> doc = Parse(kLibrary);
    int raised = 0;
    for (const char* expression :
         {"/lib/[", "//p:x", "q:f()", "$q:v", "nosuch()", "xml:f()", "$v", "count()", "1"}) {
        try {
            doc->selectNodes(Utf16(expression));
        } catch (const ComError&) {
            ++raised;
        }
    }

    // All nine must have failed, or silence on the channels would prove nothing.
    EXPECT_EQ(raised, 9);
    EXPECT_EQ(spy.Messages(), 0);
}

TEST(XmlDomNodeList, ReadsHandBackCodes) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a><b/><b/></a>");
    XmlNodeList list = doc->selectNodes(u"//b");
    // Node list reads report through return codes: a null result pointer gives E_POINTER and no
    // exception.
    EXPECT_EQ(list.length(nullptr), E_POINTER);
    std::int32_t count = 0;
    ASSERT_EQ(list.length(&count), S_OK);
    EXPECT_EQ(count, 2);
    // The list holds two nodes, so 0 and 1 are valid. An index below or past them gives S_FALSE
    // and empties the node passed in.
    for (std::int32_t index : {-1, 2, 1000}) {
        XmlNode node = *doc; // overwritten with the empty node
        EXPECT_EQ(list.item(index, node), S_FALSE) << index;
        EXPECT_FALSE(node);
    }
    XmlNode node;
    EXPECT_EQ(list.item(1, node), S_OK);
    EXPECT_EQ(node.nodeName(), u"b");
}

TEST(XmlDomNodeList, DocumentTypeContextSelectsNoDeclarations) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<!DOCTYPE a [<!ENTITY e \"x\">]><a/>");
    XmlNode doctype = doc->node().firstChild();
    ASSERT_EQ(doctype.nodeType(), NODE_DOCUMENT_TYPE);
    // The entity declaration lies inside the document type but is not handed out as a child. A
    // path from the root still works from this context.
    EXPECT_EQ(Select(doctype, "node()").size(), 0u);
    EXPECT_EQ(Select(doctype, "/a").size(), 1u);
}

} // namespace
} // namespace xmldom::testing
