// Each thread parses with one reused parser context: documents parsed one
// after another, on several threads, and past the point where the context is
// made anew, are each exactly what a fresh parse gives, and outlive it. The
// context reads its input from memory without growing it: every length, a
// character of several bytes at the very end, text pushed by a parameter
// entity and a document of megabytes are read to their end.
#include "XmlDomTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace xmldom::testing {
namespace {

// A document of `count` elements with names of their own (n<first>...).
std::string DistinctNames(int first, int count) {
    std::string xml = "<r>";
    for (int i = first; i < first + count; ++i)
        xml += "<n" + std::to_string(i) + " a=\"" + std::to_string(i) + "\">t</n" +
               std::to_string(i) + ">";
    return xml + "</r>";
}

TEST(XmlDomParserReuse, DocumentsOutliveTheContextAndItsRenewal) {
    // 80,000 distinct names: more than the context keeps before it is renewed.
    std::vector<tessmark::ComPtr<XmlDocument>> kept;
    for (int round = 0; round < 80; ++round)
        kept.push_back(Parse(DistinctNames(round * 1000, 1000)));
    for (int round = 0; round < 80; round += 13) {
        const std::string name = "n" + std::to_string(round * 1000 + 999);
        XmlNodeList found = kept[round]->documentElement().selectNodes(Utf16("/r/" + name + "/@a"));
        XmlNode attribute;
        ASSERT_EQ(found.item(0, attribute), S_OK);
        ASSERT_TRUE(attribute);
        EXPECT_EQ(attribute.text(), Utf16(std::to_string(round * 1000 + 999)));
    }
}

TEST(XmlDomParserReuse, AFailedParseLeavesNothingForTheNext) {
    EXPECT_FALSE(Parses("<a><b></a>"));
    EXPECT_FALSE(Parses("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&f;</a>"));
    tessmark::ComPtr<XmlDocument> doc = Parse("<a>&amp;<b/></a>");
    EXPECT_EQ(doc->documentElement().xml(), u"<a>&amp;<b/></a>");
}

// The empty tree a load replaces serves the thread's next new document, but
// only a tree that nothing else holds: one a hold still keeps stays the
// hold's alone, and each new document starts empty and apart from the rest.
TEST(XmlDomParserReuse, ANewDocumentStartsEmptyAndHasItsTreeToItself) {
    tessmark::ComPtr<XmlDocument> first = NewDocument();
    const XmlTree held = first->tree();
    ASSERT_TRUE(first->loadXML(std::string_view("<a/>")));
    tessmark::ComPtr<XmlDocument> second = NewDocument();
    EXPECT_NE(second->node(), held.document()) << "a new document took a held tree";
    ASSERT_TRUE(second->loadXML(std::string_view("<b/>")));
    for (int round = 0; round < 3; ++round) {
        tessmark::ComPtr<XmlDocument> next = NewDocument();
        EXPECT_FALSE(next->documentElement()) << round;
        EXPECT_FALSE(next->node().firstChild()) << round;
        EXPECT_NE(next->node(), second->node()) << round;
        EXPECT_FALSE(next->loadXML(std::string_view("<c>"))) << round;
        EXPECT_FALSE(next->documentElement()) << round;
    }
    EXPECT_EQ(Utf8(first->documentElement().nodeName()), "a");
    EXPECT_EQ(Utf8(second->documentElement().nodeName()), "b");
    EXPECT_FALSE(held.documentElement());
}

TEST(XmlDomParserReuse, EveryLengthIsReadToItsEnd) {
    // Lengths on both sides of the parser's 250-byte read-ahead and of its
    // buffer sizes, the text ending in a two-byte and a four-byte character.
    for (std::size_t length = 0; length <= 4200; length += length < 600 ? 1 : 97) {
        const std::string text = std::string(length, 'x') + "\xC3\xA9\xF0\x9F\x98\x80";
        const std::string xml = "<r a=\"" + std::string(length % 300, 'v') + "\">" + text + "</r>";
        tessmark::ComPtr<XmlDocument> doc = Parse(xml);
        ASSERT_TRUE(doc->documentElement()) << length;
        EXPECT_EQ(Utf8(doc->documentElement().text()), text) << length;
        EXPECT_EQ(TextOf(*doc, "/r/@a"), std::string(length % 300, 'v')) << length;
        EXPECT_FALSE(Parses(xml.substr(0, xml.size() - 1))) << length;
    }
}

TEST(XmlDomParserReuse, ParameterEntityTextIsReadToItsEnd) {
    const std::string padding(400, ' ');
    tessmark::ComPtr<XmlDocument> doc = Parse("<!DOCTYPE r [<!ENTITY % p '" + padding +
                                              "<!ENTITY e \"v\">" + padding + "'> %p;]><r>&e;</r>");
    EXPECT_EQ(doc->documentElement().text(), u"v");
}

TEST(XmlDomParserReuse, DocumentOfMegabytesIsReadToItsEnd) {
    std::string xml = "<r>";
    while (xml.size() < (std::size_t{12} << 20))
        xml += "<e a=\"1\">text</e>";
    xml += "<last>end</last></r>";
    tessmark::ComPtr<XmlDocument> doc = Parse(xml);
    EXPECT_EQ(TextOf(*doc, "/r/last"), "end");
    EXPECT_FALSE(Parses(xml.substr(0, xml.size() - 2)));
}

TEST(XmlDomParserReuse, ThreadsParseWithContextsOfTheirOwn) {
    std::vector<std::thread> threads;
    std::vector<int> wrong(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                tessmark::ComPtr<XmlDocument> doc = NewDocument();
                const std::u16string text = Utf16(DistinctNames(t * 10000 + i, 3));
                if (!doc->loadXML(text.c_str()) || doc->documentElement().text() != u"ttt")
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(8, 0));
}

} // namespace
} // namespace xmldom::testing
