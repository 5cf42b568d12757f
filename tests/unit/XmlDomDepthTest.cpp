// Entity expansion cannot build a tree deeper than the parser's own limit.
#include "xmldom/XMLDom.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Entities e1..eN, each `levels` elements deep around the previous one.
std::u16string NestedEntities(int entities, int levels) {
    // Entity numbers are written as one digit, `u'0' + e`, so `entities` must stay between 1 and
    // 9.
    std::u16string subset;
    for (int e = 1; e <= entities; ++e) {
        std::u16string open, close;
        for (int i = 0; i < levels; ++i) {
            open += u"<q>";
            close += u"</q>";
        }
        // The first entity holds the text x and each later one refers to the one before, so 3
        // entities of 85 levels nest 3 * 85 = 255 q elements.
        const std::u16string inner = e == 1 ? u"x" : u"&e" + std::u16string(1, u'0' + e - 1) + u";";
        subset +=
            u"<!ENTITY e" + std::u16string(1, u'0' + e) + u" \"" + open + inner + close + u"\">";
    }
    return u"<!DOCTYPE r [" + subset + u"]><r>&e" + std::u16string(1, u'0' + entities) + u";</r>";
}

// Follows first children only, which is enough for a tree without siblings; the text node at the
// bottom is not counted.
int Depth(const xmldom::XmlNode& element) {
    int depth = 1;
    for (xmldom::XmlNode node = element; node; node = node.firstChild())
        if (node.nodeType() == xmldom::NODE_ELEMENT)
            ++depth;
    return depth - 1;
}

TEST(XmlDomDepthTest, ExpansionMayNestUpToTheParsersLimit) {
    tessmark::ComPtr<xmldom::XmlDocument> document;
    ASSERT_EQ(xmldom::CreateXmlDocument(document), S_OK);
    // The r element adds one level to the 255 from the entities, which makes 256.
    ASSERT_TRUE(document->loadXML(NestedEntities(3, 85).c_str())) << document->parseErrorReason();
    EXPECT_EQ(Depth(document->documentElement()), 256);
    EXPECT_EQ(document->documentElement().text(), u"x");
}

TEST(XmlDomDepthTest, DeeperTreesFromEntitiesAreRefused) {
    tessmark::ComPtr<xmldom::XmlDocument> document;
    ASSERT_EQ(xmldom::CreateXmlDocument(document), S_OK);
    // One more level per entity gives 1 + 3 * 86 = 259.
    EXPECT_FALSE(document->loadXML(NestedEntities(3, 86).c_str()));
    EXPECT_NE(document->parseErrorReason().find("depth"), std::string::npos)
        << document->parseErrorReason();
    // This would be 1 + 9 * 250 = 2251 levels, far past the limit instead of just over it.
    EXPECT_FALSE(document->loadXML(NestedEntities(9, 250).c_str()));
}

} // namespace
