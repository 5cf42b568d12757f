// The DOM adapter's node tree: names and types, navigation, attributes, the
// white space a load keeps, and how long nodes and trees live.
#include "XmlDomTestSupport.h"

#include <type_traits>

namespace xmldom::testing {
namespace {

// The children of `node` as "type:name" items.
std::vector<std::string> Children(const XmlNode& node) {
    std::vector<std::string> items;
    for (XmlNode child = node.firstChild(); child; child = child.nextSibling())
        items.push_back(std::to_string(child.nodeType()) + ":" + Utf8(child.nodeName()));
    return items;
}

TEST(XmlDomNodes, NamesAndTypes) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<?xml version=\"1.0\"?><!DOCTYPE root><?before x?>"
              "<root xmlns:p=\"urn:p\"><p:el p:at=\"1\"/>text<![CDATA[c]]>"
              "<!--note--><?target data?></root>");
    // The XML declaration gives no node: the document type comes first, then the processing
    // instruction, then the root.
    EXPECT_EQ(Children(*doc), (std::vector<std::string>{"10:root", "7:before", "1:root"}));
    XmlNode root = doc->documentElement();
    // The prefix is part of an element's name here, while text, CDATA and comments answer with
    // fixed names that begin with #.
    EXPECT_EQ(Children(root), (std::vector<std::string>{"1:p:el", "3:#text", "4:#cdata-section",
                                                        "8:#comment", "7:target"}));
    XmlNode attribute = root.firstChild().attributes().getNamedItem(u"p:at");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute.nodeType(), NODE_ATTRIBUTE);
    EXPECT_EQ(attribute.nodeName(), u"p:at");
    // The value of an attribute is reached as a text child, as it is for an element's text.
    EXPECT_EQ(Children(attribute), (std::vector<std::string>{"3:#text"}));
    EXPECT_FALSE(attribute.nextSibling());
}

TEST(XmlDomNodes, NamesMatchOnlyWhole) {
    // Element names, prefixes and attribute names, ASCII and not, against
    // names that stop short, run on, differ after an ASCII start or hold a NUL.
    tessmark::ComPtr<XmlDocument> doc = Parse("<caf\xC3\xA9 xmlns:p\xC3\xBC=\"urn:p\" "
                                              "p\xC3\xBC:\xF0\x9D\x92\x9Cx=\"1\" ab=\"2\"/>");
    const XmlNode root = doc->documentElement();
    const XmlNamedNodeMap attributes = root.attributes();
    using namespace std::string_view_literals;
    struct Case {
        // A view carries its own length, so the rows ending in \0 really include the NUL. Passed
        // as a plain pointer, "ab\0" would end after two characters and wrongly match ab.
        std::u16string_view name;
        bool element;
        bool attribute;
    };
    const Case cases[] = {
        {u"caf\u00E9", true, false},
        {u"caf", false, false},
        {u"cafe", false, false},
        {u"caf\u00E9s", false, false},
        {u"caf\u00E9\0"sv, false, false},
        {u"", false, false},
        {u"ab", false, true},
        {u"a", false, false},
        {u"abc", false, false},
        {u"ab\0"sv, false, false},
        {u"p\u00FC:\U0001D49Cx", false, true},
        {u"p\u00FC:\U0001D49C", false, false},
        {u"p\u00FC:\U0001D49Cxx", false, false},
        {u"p:\U0001D49Cx", false, false},
        {u"\U0001D49Cx", false, false},
        {u"xmlns:p\u00FC", false, true},
        {u"xmlns:p", false, false},
    };
    // Each name is tried both as the root's name and as an attribute, so the row for "ab" also
    // shows that an attribute's name does not match the element.
    for (const Case& c : cases) {
        EXPECT_EQ(root.hasName(c.name), c.element) << Utf8(c.name);
        EXPECT_EQ(static_cast<bool>(attributes.getNamedItem(c.name)), c.attribute) << Utf8(c.name);
    }
}

TEST(XmlDomNodes, NavigationEndsWithNull) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a><b/></a>");
    XmlNode b = doc->documentElement().firstChild();
    EXPECT_FALSE(b.firstChild());
    EXPECT_FALSE(b.nextSibling());
    // The document node is the top of the tree and has nothing beside it.
    EXPECT_FALSE(doc->node().nextSibling());
    tessmark::ComPtr<XmlDocument> other = Parse("<a>t</a>");
    XmlNode text = other->documentElement().firstChild();
    EXPECT_FALSE(text.firstChild());
    // For a node that is not an element the whole map is null, not an empty map.
    EXPECT_FALSE(text.attributes());
}

TEST(XmlDomAttributes, LookUpByQualifiedName) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<a xmlns=\"urn:d\" xmlns:q=\"urn:q\" style=\"S\" empty=\"\" q:x=\"Q\"/>");
    XmlNamedNodeMap attributes = doc->documentElement().attributes();
    ASSERT_TRUE(attributes);
    struct Case {
        const char16_t* name;
        bool present;
        // Null in the rows for absent names is never read, since the loop moves on before
        // comparing the value.
        const char16_t* value;
    } cases[] = {
        {u"style", true, u"S"},     {u"empty", true, u""},        {u"q:x", true, u"Q"},
        {u"x", false, nullptr},     {u"Style", false, nullptr},   {u"missing", false, nullptr},
        {u"xmlns", true, u"urn:d"}, {u"xmlns:q", true, u"urn:q"}, {u"xmlns:", false, nullptr},
        {u"", false, nullptr},
    };
    for (const Case& c : cases) {
        // Lookup takes the name as written, prefix included and case-sensitive: "x" does not find
        // q:x and "Style" does not find style. Namespace declarations are found too, by "xmlns" or
        // "xmlns:q", but a bare "xmlns:" finds nothing.
        XmlNode item = attributes.getNamedItem(c.name);
        // An assertion, so that a missing attribute ends the test here and is not used below.
        ASSERT_EQ(static_cast<bool>(item), c.present) << Utf8(c.name);
        if (!item)
            continue;
        EXPECT_EQ(item.nodeType(), NODE_ATTRIBUTE);
        EXPECT_EQ(item.nodeName(), c.name);
        // The starting text makes the empty attribute a real check: getText has to overwrite
        // "unset" with "" and still return S_OK.
        std::u16string value = u"unset";
        EXPECT_EQ(item.getText(value), S_OK);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(attributes.getNamedItem(u"xmlns:q").xml(), u"xmlns:q=\"urn:q\"");
}

TEST(XmlDomAttributes, OnlyElementsHaveThem) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a b=\"1\">t<!--c--></a>");
    EXPECT_FALSE(doc->node().attributes());
    XmlNode root = doc->documentElement();
    EXPECT_TRUE(root.attributes());
    for (XmlNode child = root.firstChild(); child; child = child.nextSibling())
        EXPECT_FALSE(child.attributes());
    // Even an attribute node, which comes from an element's map, has no map of its own.
    EXPECT_FALSE(root.attributes().getNamedItem(u"b").attributes());
}

// ---- White space ---------------------------------------------------------------

struct SpaceCase {
    // Also the suffix of the generated test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    const char* xml;
    // Dropped white space leaves a mark: where it stood, the markup has a line break and tabs for
    // the depth, as "<a>   </a>" comes back as "<a>\r\n</a>". Where there was none, or where it
    // was kept, nothing is added.
    const char* markup; // of the document element after the load
};

// GoogleTest finds this by argument lookup and shows the case's name in failures in place of the
// struct's raw bytes.
void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomWhiteSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(XmlDomWhiteSpace, OnlyTextWithContentIsKept) {
    // The temporary document lives until the end of the full expression, so its tree is still
    // there while the markup is built.
    EXPECT_EQ(Utf8(Parse(GetParam().xml)->documentElement().xml()), GetParam().markup);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomWhiteSpace,
    ::testing::Values(
        SpaceCase{"Indentation", "<a>\n  <b>x</b>\n\t<c/>\r\n</a>",
                  "<a>\r\n\t<b>x</b>\r\n\t<c/>\r\n</a>"},
        SpaceCase{"ContentKeptExactly", "<p>Page <x/> of <y/></p>", "<p>Page <x/> of <y/></p>"},
        SpaceCase{"EdgesOfContent", "<p>  two  words  </p>", "<p>  two  words  </p>"},
        SpaceCase{"CdataKept", "<a> <![CDATA[ ]]> </a>", "<a>\r\n\t<![CDATA[ ]]>\r\n</a>"},
        SpaceCase{"Preserved", "<a xml:space=\"preserve\"> <b> </b> </a>",
                  "<a xml:space=\"preserve\"> <b> </b> </a>"},
        SpaceCase{
            "PreservedReset", "<a xml:space=\"preserve\"> <b xml:space=\"default\"> <c/> </b> </a>",
            "<a xml:space=\"preserve\"> <b xml:space=\"default\">\r\n\t\t<c/>\r\n\t</b> </a>"},
        SpaceCase{"OtherValueInherits",
                  "<a xml:space=\"preserve\"><b xml:space=\"other\"> </b></a>",
                  "<a xml:space=\"preserve\"><b xml:space=\"other\"> </b></a>"},
        SpaceCase{"OnlyWhiteSpace", "<a>   </a>", "<a>\r\n</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// The source has three runs of white space around two elements; had they been kept as text, the
// first selection would give 5 nodes and the second 3.
TEST(XmlDomWhiteSpace, DroppedTextIsNotSelectable) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a>\n <b/>\n <c/>\n</a>");
    EXPECT_EQ(Select(*doc, "/a/node()").size(), 2u);
    EXPECT_EQ(Select(*doc, "//text()").size(), 0u);
}

// ---- Lifetimes -----------------------------------------------------------------

TEST(XmlDomLifetime, NodesOutliveTheirDocumentWhileItsTreeIsHeld) {
    // Declared outside the block so that they are still in scope after the document pointer is
    // gone.
    XmlTree tree;
    XmlNode root;
    XmlNamedNodeMap attributes;
    XmlNodeList list;
    {
        tessmark::ComPtr<XmlDocument> doc = Parse("<a k=\"v\"><b>1</b><b>2</b></a>");
        // This is the hold that keeps the nodes valid; the node, map and list taken below are used
        // only while it lasts.
        tree = doc->tree();
        root = tree.documentElement();
        attributes = root.attributes();
        list = root.selectNodes(u"//b");
    }
    ASSERT_TRUE(tree);
    EXPECT_EQ(root.xml(), u"<a k=\"v\"><b>1</b><b>2</b></a>");
    EXPECT_EQ(attributes.getNamedItem(u"k").text(), u"v");
    XmlNode second;
    ASSERT_EQ(list.item(1, second), S_OK);
    EXPECT_EQ(second.text(), u"2");
    EXPECT_EQ(tree.document().firstChild(), root) << "one tree, the same nodes";
}

TEST(XmlDomLifetime, AHeldTreeSurvivesAReload) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<old><x/></old>");
    const XmlTree tree = doc->tree();
    const XmlNode oldRoot = tree.documentElement();
    // The load gives the document a new tree. The old one stays whole because the local tree still
    // holds it, so the old root can still be navigated and selected from.
    ASSERT_TRUE(doc->loadXML(u"<new/>"));
    EXPECT_EQ(oldRoot.nodeName(), u"old");
    EXPECT_EQ(oldRoot.firstChild().nodeName(), u"x");
    EXPECT_EQ(Select(oldRoot, "x").size(), 1u);
    EXPECT_EQ(doc->documentElement().nodeName(), u"new");
    EXPECT_EQ(doc->tree().documentElement().nodeName(), u"new");
}

TEST(XmlDomLifetime, ReleasingTheDocumentAndItsHoldsInAnyOrderIsSafe) {
    // The orders are: 0, document, first, second; 1, first, document, second; 2, document, second,
    // first. Between them the last release falls to either hold, and the document goes before or
    // after one.
    for (int order = 0; order < 3; ++order) {
        tessmark::ComPtr<XmlDocument> doc = Parse("<a><b/></a>");
        XmlTree first = doc->tree();
        XmlTree second = doc->tree();
        // A node is a plain handle that keeps nothing alive, so b may be used only while the
        // document or one of the two holds remains.
        const XmlNode b = first.documentElement().firstChild();
        if (order == 0) {
            doc = nullptr;
            first = XmlTree();
        } else if (order == 1) {
            first = XmlTree();
            doc = nullptr;
        } else {
            doc = nullptr;
            second = XmlTree();
            EXPECT_EQ(b.nodeName(), u"b") << "the first hold still holds the tree";
            first = XmlTree();
            // The last hold is gone in this order, so the check after the branches, which reads
            // through second and b, must not run.
            continue;
        }
        EXPECT_EQ(second.documentElement().firstChild(), b) << "order " << order;
        second = XmlTree();
    }
}

TEST(XmlDomLifetime, NodesAreSmallValues) {
    // Trivially copyable rules out a reference count in the handle: copying a node costs no more
    // than copying its bytes, and lifetime is left to XmlTree.
    static_assert(std::is_trivially_copyable_v<XmlNode>);
    static_assert(std::is_trivially_copyable_v<XmlNamedNodeMap>);
    static_assert(sizeof(XmlNode) <= 3 * sizeof(void*));
    // Default-made handles are null, and asking them for more gives null again, so a chain of
    // calls needs no test at each step.
    EXPECT_FALSE(XmlNode());
    EXPECT_FALSE(XmlNode().firstChild());
    EXPECT_FALSE(XmlNode().nextSibling());
    EXPECT_FALSE(XmlNode().attributes());
    EXPECT_FALSE(XmlNamedNodeMap().getNamedItem(u"a"));
    // Starting from -1 shows that an empty list really writes 0 and does not leave the count
    // alone.
    std::int32_t count = -1;
    EXPECT_EQ(XmlNodeList().length(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST(XmlDomLifetime, ReferenceCountsBalance) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a/>");
    XmlDocument* raw = doc.get();
    // The ComPtr owns the first reference, so adding one gives 2 and releasing it gives 1. The
    // pair must balance, or the ComPtr's own release would not be the last.
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
}

} // namespace
} // namespace xmldom::testing
