// The DOM adapter's node tree: names and types, navigation, attributes, the
// white space a load keeps, and how long nodes and trees live.
#include "XmlDomTestSupport.h"

#include <algorithm>
#include <array>

namespace xmldom::testing {
namespace {

// The children of `node` as "type:name" items.
std::vector<std::string> Children(XmlNode& node) {
    std::vector<std::string> items;
    for (tessmark::ComPtr<XmlNode> child = node.firstChild(); child; child = child->nextSibling())
        items.push_back(std::to_string(child->nodeType()) + ":" + Utf8(child->nodeName()));
    return items;
}

TEST(XmlDomNodes, NamesAndTypes) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<?xml version=\"1.0\"?><!DOCTYPE root><?before x?>"
              "<root xmlns:p=\"urn:p\"><p:el p:at=\"1\"/>text<![CDATA[c]]>"
              "<!--note--><?target data?></root>");
    EXPECT_EQ(Children(*doc), (std::vector<std::string>{"10:root", "7:before", "1:root"}));
    tessmark::ComPtr<XmlNode> root = doc->documentElement();
    EXPECT_EQ(Children(*root), (std::vector<std::string>{"1:p:el", "3:#text", "4:#cdata-section",
                                                         "8:#comment", "7:target"}));
    tessmark::ComPtr<XmlNode> attribute = root->firstChild()->attributes()->getNamedItem(u"p:at");
    ASSERT_TRUE(attribute);
    EXPECT_EQ(attribute->nodeType(), NODE_ATTRIBUTE);
    EXPECT_EQ(attribute->nodeName(), u"p:at");
    EXPECT_EQ(Children(*attribute), (std::vector<std::string>{"3:#text"}));
    EXPECT_FALSE(attribute->nextSibling());
}

TEST(XmlDomNodes, NavigationEndsWithNull) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a><b/></a>");
    tessmark::ComPtr<XmlNode> b = doc->documentElement()->firstChild();
    EXPECT_FALSE(b->firstChild());
    EXPECT_FALSE(b->nextSibling());
    EXPECT_FALSE(doc->nextSibling());
    tessmark::ComPtr<XmlNode> text = Parse("<a>t</a>")->documentElement()->firstChild();
    EXPECT_FALSE(text->firstChild());
    EXPECT_FALSE(text->attributes());
}

TEST(XmlDomAttributes, LookUpByQualifiedName) {
    tessmark::ComPtr<XmlDocument> doc =
        Parse("<a xmlns=\"urn:d\" xmlns:q=\"urn:q\" style=\"S\" empty=\"\" q:x=\"Q\"/>");
    tessmark::ComPtr<XmlNamedNodeMap> attributes = doc->documentElement()->attributes();
    ASSERT_TRUE(attributes);
    struct Case {
        const char16_t* name;
        bool present;
        const char16_t* value;
    } cases[] = {
        {u"style", true, u"S"},     {u"empty", true, u""},        {u"q:x", true, u"Q"},
        {u"x", false, nullptr},     {u"Style", false, nullptr},   {u"missing", false, nullptr},
        {u"xmlns", true, u"urn:d"}, {u"xmlns:q", true, u"urn:q"}, {u"xmlns:", false, nullptr},
        {u"", false, nullptr},
    };
    for (const Case& c : cases) {
        tessmark::ComPtr<XmlNode> item = attributes->getNamedItem(c.name);
        ASSERT_EQ(static_cast<bool>(item), c.present) << Utf8(c.name);
        if (!item)
            continue;
        EXPECT_EQ(item->nodeType(), NODE_ATTRIBUTE);
        EXPECT_EQ(item->nodeName(), c.name);
        std::u16string value = u"unset";
        EXPECT_EQ(item->getText(value), S_OK);
        EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(attributes->getNamedItem(u"xmlns:q")->xml(), u"xmlns:q=\"urn:q\"");
}

TEST(XmlDomAttributes, OnlyElementsHaveThem) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a b=\"1\">t<!--c--></a>");
    EXPECT_FALSE(doc->attributes());
    tessmark::ComPtr<XmlNode> root = doc->documentElement();
    EXPECT_TRUE(root->attributes());
    for (tessmark::ComPtr<XmlNode> child = root->firstChild(); child; child = child->nextSibling())
        EXPECT_FALSE(child->attributes());
    EXPECT_FALSE(root->attributes()->getNamedItem(u"b")->attributes());
}

// ---- White space ---------------------------------------------------------------

struct SpaceCase {
    const char* name;
    const char* xml;
    const char* markup; // of the document element after the load
};

void PrintTo(const SpaceCase& c, std::ostream* out) {
    *out << c.name;
}

class XmlDomWhiteSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(XmlDomWhiteSpace, OnlyTextWithContentIsKept) {
    EXPECT_EQ(Utf8(Parse(GetParam().xml)->documentElement()->xml()), GetParam().markup);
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

TEST(XmlDomWhiteSpace, DroppedTextIsNotSelectable) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a>\n <b/>\n <c/>\n</a>");
    EXPECT_EQ(Select(*doc, "/a/node()").size(), 2u);
    EXPECT_EQ(Select(*doc, "//text()").size(), 0u);
}

// ---- Lifetimes -----------------------------------------------------------------

TEST(XmlDomLifetime, NodesOutliveTheirDocument) {
    tessmark::ComPtr<XmlNode> root;
    tessmark::ComPtr<XmlNamedNodeMap> attributes;
    tessmark::ComPtr<XmlNodeList> list;
    {
        tessmark::ComPtr<XmlDocument> doc = Parse("<a k=\"v\"><b>1</b><b>2</b></a>");
        root = doc->documentElement();
        attributes = root->attributes();
        list = doc->selectNodes(u"//b");
    }
    EXPECT_EQ(root->xml(), u"<a k=\"v\"><b>1</b><b>2</b></a>");
    EXPECT_EQ(attributes->getNamedItem(u"k")->text(), u"v");
    tessmark::ComPtr<XmlNode> second;
    ASSERT_EQ(list->item(1, second), S_OK);
    EXPECT_EQ(second->text(), u"2");
    root = nullptr;
    attributes = nullptr;
    list = nullptr;
    EXPECT_EQ(second->nodeName(), u"b"); // the last holder keeps the tree
}

TEST(XmlDomLifetime, ReleasingInAnyOrderIsSafe) {
    // Six holders of one tree, released in every order: after each release,
    // the ones left read what they read while all six were held.
    enum Holder { kDocument, kElement, kAttributes, kAttribute, kList, kListed };
    const char* const names[] = {"document",  "element", "attributes",
                                 "attribute", "list",    "listed"};
    std::array<Holder, 6> order = {kDocument, kElement, kAttributes, kAttribute, kList, kListed};
    do {
        tessmark::ComPtr<XmlDocument> doc = Parse("<a k=\"v\"><b>1</b><c>2</c></a>");
        tessmark::ComPtr<XmlNode> element = doc->documentElement()->firstChild();
        tessmark::ComPtr<XmlNamedNodeMap> attributes = doc->documentElement()->attributes();
        tessmark::ComPtr<XmlNode> attribute = attributes->getNamedItem(u"k");
        tessmark::ComPtr<XmlNodeList> list = doc->selectNodes(u"/a/c");
        tessmark::ComPtr<XmlNode> listed;
        ASSERT_EQ(list->item(0, listed), S_OK);
        auto expectReadable = [&] {
            if (doc) {
                EXPECT_EQ(doc->documentElement()->xml(), u"<a k=\"v\"><b>1</b><c>2</c></a>");
                EXPECT_EQ(doc->text(), u"12");
            }
            if (element) {
                EXPECT_EQ(element->xml(), u"<b>1</b>");
                tessmark::ComPtr<XmlNode> next = element->nextSibling();
                ASSERT_TRUE(next);
                EXPECT_EQ(next->text(), u"2");
                tessmark::ComPtr<XmlNode> k = SelectOne(*element, "../@k");
                ASSERT_TRUE(k);
                EXPECT_EQ(k->text(), u"v");
            }
            if (attributes) {
                tessmark::ComPtr<XmlNode> k = attributes->getNamedItem(u"k");
                ASSERT_TRUE(k);
                EXPECT_EQ(k->xml(), u"k=\"v\"");
            }
            if (attribute) {
                EXPECT_EQ(attribute->nodeName(), u"k");
                EXPECT_EQ(attribute->text(), u"v");
            }
            if (list) {
                std::int32_t length = 0;
                ASSERT_EQ(list->length(&length), S_OK);
                ASSERT_EQ(length, 1);
                tessmark::ComPtr<XmlNode> c;
                ASSERT_EQ(list->item(0, c), S_OK);
                EXPECT_EQ(c->xml(), u"<c>2</c>");
            }
            if (listed) {
                EXPECT_EQ(listed->xml(), u"<c>2</c>");
                EXPECT_EQ(SelectOne(*listed, "preceding-sibling::*")->text(), u"1");
            }
        };
        {
            SCOPED_TRACE("all held");
            expectReadable();
        }
        std::string released = "released:";
        for (Holder holder : order) {
            switch (holder) {
            case kDocument:
                doc = nullptr;
                break;
            case kElement:
                element = nullptr;
                break;
            case kAttributes:
                attributes = nullptr;
                break;
            case kAttribute:
                attribute = nullptr;
                break;
            case kList:
                list = nullptr;
                break;
            case kListed:
                listed = nullptr;
                break;
            }
            released += std::string(" ") + names[holder];
            SCOPED_TRACE(released);
            expectReadable();
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(XmlDomLifetime, ReferenceCountsBalance) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<a/>");
    XmlDocument* raw = doc.get();
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
}

} // namespace
} // namespace xmldom::testing
