// The thread's XPath context and compiled expressions serve one document
// after another: each selection sees only its own document and context node,
// whatever the ones before it did or left behind.
#include "XmlDomTestSupport.h"

#include <string>
#include <thread>
#include <vector>

namespace xmldom::testing {
namespace {

// Runs selections one after another on documents that change, go away, fail or share the process
// with other threads, and checks that no answer is coloured by an earlier one. Texts and
// SelectionError reduce a selection to plain strings, so that each step is a single comparison.
// Most tests repeat the same expression text on purpose: a first run may compile it, and only a
// later one can show that a kept form still works. The order of the selections within a test is
// therefore part of what it checks.
std::vector<std::string> Texts(const XmlNode& context, std::string_view expression) {
    std::vector<std::string> texts;
    for (const XmlNode& node : Select(context, expression))
        texts.push_back(Utf8(node.text()));
    return texts;
}

// A raised selection's description, or "" when it did not raise.
std::string SelectionError(const XmlNode& context, std::string_view expression) {
    try {
        // The selected nodes are ignored; only ComError is caught, so another exception would fail
        // the test by escaping.
        context.selectNodes(Utf16(expression));
    } catch (const ComError& error) {
        return error.description();
    }
    return {};
}

using Strings = std::vector<std::string>;

TEST(XmlDomXPathReuse, OneExpressionAnswersForEachDocumentInTurn) {
    tessmark::ComPtr<XmlDocument> first = Parse("<r><v>1</v><v>2</v></r>");
    tessmark::ComPtr<XmlDocument> second = Parse("<r><v>3</v></r>");
    for (int round = 0; round < 3; ++round) {
        // Alternating between the two documents makes each run follow one on the other tree, which
        // would expose a document left over in the context.
        EXPECT_EQ(Texts(*first, "/r/v"), (Strings{"1", "2"}));
        EXPECT_EQ(Texts(*second, "/r/v"), (Strings{"3"}));
    }
    // The context node is each call's own, with a kept expression too.
    XmlNode v = SelectOne(*first, "/r/v[2]");
    ASSERT_TRUE(v);
    EXPECT_EQ(Texts(v, "."), (Strings{"2"}));
    EXPECT_EQ(Texts(v, "preceding-sibling::v"), (Strings{"1"}));
}

TEST(XmlDomXPathReuse, ADocumentGoneLeavesNothingForTheNext) {
    {
        // The block ends this document before the next is parsed, so the new tree may even be
        // given the same memory.
        tessmark::ComPtr<XmlDocument> gone = Parse("<r><v>old</v></r>");
        EXPECT_EQ(Texts(*gone, "//v"), (Strings{"old"}));
    }
    tessmark::ComPtr<XmlDocument> next = Parse("<r><v>new</v></r>");
    EXPECT_EQ(Texts(*next, "//v"), (Strings{"new"}));
    // Reloading replaces the tree under the same document.
    ASSERT_TRUE(next->loadXML(u"<r><v>again</v></r>"));
    EXPECT_EQ(Texts(*next, "//v"), (Strings{"again"}));
}

TEST(XmlDomXPathReuse, RejectedExpressionsFailEveryTime) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<r/>");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(SelectionError(*doc, "/r["), "Invalid expression");
        EXPECT_EQ(SelectionError(*doc, "p:f()"), "Undefined namespace prefix");
        EXPECT_EQ(SelectionError(*doc, "count(/r)"), "Invalid type");
        // The root has no text, so one empty string means one node was found; no match would give
        // an empty list. It shows that the three failures before it did no lasting harm.
        EXPECT_EQ(Texts(*doc, "/r"), (Strings{""}));
    }
}

TEST(XmlDomXPathReuse, ACutShortSelectionLeavesTheContextClean) {
    // 250 nested declarations around thousands of elements that each have
    // them all in scope: the namespace axis meets its bound part way.
    std::string nested = "<r>";
    for (int i = 0; i < 250; ++i)
        nested += "<a xmlns:p" + std::to_string(i) + "='urn:p'>";
    // The opening tags take 5,393 characters and each <b/> adds 4, so there are about 27,400 of
    // them. With 251 namespaces in scope each, the axis would yield nearly 6.9 million nodes.
    while (nested.size() < 115'000)
        nested += "<b/>";
    for (int i = 0; i < 250; ++i)
        nested += "</a>";
    nested += "</r>";
    tessmark::ComPtr<XmlDocument> big = Parse(nested);
    EXPECT_EQ(SelectionError(*big, "//namespace::*"), "Operation limit exceeded");
    tessmark::ComPtr<XmlDocument> small = Parse("<a xmlns:p='urn:p'/>");
    // A namespace node's text is its URI. Just the xml namespace and p may appear here, with
    // nothing left from the 250 declarations before.
    EXPECT_EQ(Texts(*small, "/a/namespace::*"),
              (Strings{"http://www.w3.org/XML/1998/namespace", "urn:p"}));
}

TEST(XmlDomXPathReuse, MoreExpressionsThanAreKeptStillAnswer) {
    tessmark::ComPtr<XmlDocument> doc = Parse("<r><v>1</v><v>2</v><v>3</v></r>");
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i <= 200; ++i) {
            // The second predicate is true for every i and only makes the text differ: i = 1 gives
            // "/r/v[2][1 > 0]" and i = 3 gives "/r/v[1][3 > 0]". That makes 200 distinct
            // expressions, and the second round asks for them all again.
            const std::string expression =
                "/r/v[" + std::to_string(i % 3 + 1) + "][" + std::to_string(i) + " > 0]";
            EXPECT_EQ(Texts(*doc, expression), (Strings{std::to_string(i % 3 + 1)}));
        }
    }
    // Trailing spaces change nothing in the meaning but make an expression of 5,007 characters; it
    // is run twice in case a long one is handled differently the second time.
    const std::string longExpression = "/r/v[1]" + std::string(5000, ' ');
    EXPECT_EQ(Texts(*doc, longExpression), (Strings{"1"}));
    EXPECT_EQ(Texts(*doc, longExpression), (Strings{"1"}));
}

TEST(XmlDomXPathReuse, ThreadsSelectAtTheSameTime) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    // Each thread writes only its own element, so no lock is needed. Failures are counted here and
    // checked once on the main thread.
    std::vector<int> wrong(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes t while the threads run.
        threads.emplace_back([t, &wrong] {
            const std::string value = std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                tessmark::ComPtr<XmlDocument> doc;
                if (CreateXmlDocument(doc) < 0 ||
                    !doc->loadXML(Utf16("<r><v>" + value + "</v></r>").c_str())) {
                    ++wrong[t];
                    // Without a loaded document there is nothing to select from, so the pass
                    // counts as one failure and ends.
                    continue;
                }
                XmlNodeList list = doc->selectNodes(u"/r/v");
                XmlNode node;
                if (list.item(0, node) != S_OK || Utf8(node.text()) != value)
                    ++wrong[t];
            }
        });
    }
    // All threads must be joined before the counts are read, and before the vector they refer to
    // goes away.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

} // namespace
} // namespace xmldom::testing
