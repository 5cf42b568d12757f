// The simple paths the adapter walks itself select exactly what libxml2
// selects for the same text, in the same order, from every context node, and
// fail as libxml2's evaluation fails; their work is charged to the budget.
// Each case is checked three ways against libxml2: the walk alone, the
// adapter's selection (which takes the walk), and libxml2's own evaluation
// of the same text and of its unabbreviated form through the adapter.
#include "xmldom/libxml2/XMLDomXPathSimple.h"
#include "XmlDomTestSupport.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <gtest/gtest.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

using Tree = std::shared_ptr<DocTree>;

// The module's parse: entities expanded, white space dropped as it drops it.
Tree ModuleParse(std::string_view xml) {
    // EXPECT_TRUE records a failed parse with its text and error but does not stop, so the caller
    // gets an empty pointer. Tests therefore assert the tree before they dereference it.
    ParseResult result = ParseDocument(xml);
    EXPECT_TRUE(result.tree) << xml << "\n" << result.error;
    return result.tree;
}

// libxml2's plain parse, which keeps entity references as nodes and white
// space as text.
Tree PlainParse(std::string_view xml) {
    // The one option forbids network access. Without XML_PARSE_NOENT an entity reference stays a
    // node of its own, and without XML_PARSE_NOBLANKS blank text stays in the tree, which is what
    // sets these trees apart from those of ModuleParse.
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << xml;
    return std::make_shared<DocTree>(doc);
}

// A tree no parse makes: attributes named x in a namespace bound to no
// prefix, in one bound to a prefix, and in none.
Tree BuiltTree() {
    xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
    // The root is made with no namespace, and the declarations are added to it afterwards. It
    // stays in none although it declares a default one, so the path /r still names it.
    xmlNodePtr root = xmlNewDocNode(doc, nullptr, BAD_CAST "r", nullptr);
    xmlDocSetRootElement(doc, root);
    xmlNsPtr unprefixed = xmlNewNs(root, BAD_CAST "urn:n", nullptr);
    xmlNsPtr prefixed = xmlNewNs(root, BAD_CAST "urn:p", BAD_CAST "p");
    // In parsed text an attribute without a prefix is in no namespace, so this one can only be
    // built by hand. libxml2 compares an unprefixed name test with the attribute's prefix and not
    // its URI, so /r/@x selects this x and passes over p:x: one node.
    xmlNewNsProp(root, unprefixed, BAD_CAST "x", BAD_CAST "1");
    xmlNewNsProp(root, prefixed, BAD_CAST "x", BAD_CAST "2");
    xmlNewProp(root, BAD_CAST "y", BAD_CAST "3");
    xmlNodePtr child = xmlNewChild(root, nullptr, BAD_CAST "a", nullptr);
    xmlNewProp(child, BAD_CAST "x", BAD_CAST "4");
    return std::make_shared<DocTree>(doc);
}

// Holds a factory and not a tree, so a test that asks for a fixture gets a tree of its own.
struct Fixture {
    const char* name;
    std::function<Tree()> make;
};

const Fixture kFixtures[] = {
    {"DefaultNamespace",
     [] {
         return ModuleParse("<r xmlns='urn:d'><a>1</a><b xmlns=''><c>2</c><a>3</a></b>"
                            "<a xmlns=''><c>4</c></a></r>");
     }},
    {"Prefixed",
     [] {
         // Prefixes decide here. /r/a/@* gives 6: four attributes on the first plain a and two on
         // the second, with xml:lang counted by the wildcard. /r/a/@x gives 2, as p:x does not
         // match x and the x of p:a sits on an element that a does not name.
         return ModuleParse("<r xmlns:p='urn:p' xmlns:q='urn:p'><p:a x='1'/>"
                            "<a p:x='2' x='3' q:y='4' y='5'/><q:a/><a xml:lang='en' x='6'/></r>");
     }},
    {"EntitiesExpanded",
     [] {
         // Both references are replaced by their content, so r has three a children, and /r/a[2]
         // is the one written out in the text.
         return ModuleParse("<!DOCTYPE r [<!ENTITY e '<a>in</a><b/>'>]><r>&e;<a>out</a>&e;</r>");
     }},
    {"EntityReferences",
     [] {
         // The same text with the references kept as nodes: a child step does not look inside
         // them, so /r/a gives 1 where the expanded tree gives 3.
         return PlainParse("<!DOCTYPE r [<!ENTITY e '<a>in</a><b/>'>]><r>&e;<a>out</a>&e;</r>");
     }},
    {"CommentsAndPIs",
     [] {
         return ModuleParse("<?pi x?><!--c--><r><!--c--><a>1</a><?p d?><a>t<!--c-->u<?q?>v</a>"
                            "<!--c--></r><!--after--><?end?>");
     }},
    {"RepeatedNames",
     [] {
         return ModuleParse("<r><a><b>1</b><b>2</b></a><x><b>n</b></x>"
                            "<a><b>3</b><c><b>d</b></c></a><a/></r>");
     }},
    {"MixedContent", [] { return ModuleParse("<r>lead<a>x<![CDATA[y]]>z</a> mid <a/>tail</r>"); }},
    {"WhiteSpace",
     [] {
         // The module drops blank text except under xml:space='preserve'. The second a keeps a
         // blank on either side of its b, so /r/a/text() gives 2 and the first a has no text left.
         return ModuleParse("<r>\n  <a> </a>\n  <a xml:space='preserve'> <b/> </a>\n"
                            "  <a>\n    <b/>\n  </a>\n</r>");
     }},
    {"WhiteSpaceKept", [] { return PlainParse("<r>\n  <a> </a>\n  <a>\n    <b/>\n  </a>\n</r>"); }},
    {"DefaultedAttributes",
     [] {
         // Attributes supplied by the declarations are not selected: /r/a/@d gives 0 and /r/a/@*
         // gives 1, the e that is written out.
         return ModuleParse("<!DOCTYPE r [<!ATTLIST a d CDATA 'dflt' f CDATA #FIXED 'x'>]>"
                            "<r><a e='1'/></r>");
     }},
    {"NamesOfAxesAndTests",
     [] {
         // Elements named like axes, node tests and operators, or holding a dot or hyphen, must
         // read as plain names. /r/text is the element, and /r/text/text() is the text inside it.
         return ModuleParse("<r><text>t</text><node/><child/><comment/><attribute x='1'/>"
                            "<a.b/><a-b/><_c/><div/></r>");
     }},
    {"Lone", [] { return ModuleParse("<r/>"); }},
    {"Empty", [] { return NewEmptyTree(); }},
    {"BuiltNamespaces", BuiltTree},
};

// An unknown name is reported as a failure, and the first fixture is returned because the function
// must hand back a reference to something that exists.
const Fixture& FixtureNamed(std::string_view name) {
    for (const Fixture& fixture : kFixtures) {
        if (name == fixture.name)
            return fixture;
    }
    ADD_FAILURE() << "no fixture " << name;
    return kFixtures[0];
}

struct ObjectDeleter {
    void operator()(xmlXPathObjectPtr object) const noexcept { xmlXPathFreeObject(object); }
};
struct CompiledDeleter {
    void operator()(xmlXPathCompExprPtr compiled) const noexcept { xmlXPathFreeCompExpr(compiled); }
};
struct ContextDeleter {
    void operator()(xmlXPathContextPtr context) const noexcept { xmlXPathFreeContext(context); }
};

// What libxml2 alone selects for `expression` in `doc`, sorted, as the
// adapter compiles and evaluates it.
std::vector<const void*> Libxml2Selects(xmlDocPtr doc, std::string_view expression) {
    // Declared before the compiled expression and the result, so it is destroyed after them:
    // locals go in reverse order.
    std::unique_ptr<xmlXPathContext, ContextDeleter> context(xmlXPathNewContext(doc));
    context->node = reinterpret_cast<xmlNodePtr>(doc);
    // With this flag libxml2 checks namespace prefixes while it compiles, so an unbound prefix
    // fails there even if evaluation would not reach it.
    context->flags = XML_XPATH_CHECKNS;
    // libxml2 wants text that ends in a NUL, which a string_view does not promise, hence the copy.
    const std::string text(expression);
    std::unique_ptr<xmlXPathCompExpr, CompiledDeleter> compiled(
        xmlXPathCtxtCompile(context.get(), BAD_CAST text.c_str()));
    EXPECT_NE(compiled, nullptr) << expression;
    std::vector<const void*> nodes;
    if (!compiled)
        return nodes;
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result(
        xmlXPathCompiledEval(compiled.get(), context.get()));
    EXPECT_TRUE(result && result->type == XPATH_NODESET) << expression;
    // libxml2 may represent an empty selection by a null node set, so a null set counts as no
    // nodes and not as a failure.
    if (!result || result->nodesetval == nullptr)
        return nodes;
    // Evaluation need not leave the nodes in document order. Sorting them makes the vectors
    // comparable element by element, so a difference in order shows as well as one in content.
    xmlXPathNodeSetSort(result->nodesetval);
    for (int i = 0; i < result->nodesetval->nodeNr; ++i)
        nodes.push_back(result->nodesetval->nodeTab[i]);
    return nodes;
}

// Reduces nodes to their addresses, so comparisons are of identity: another node with the same
// name and text does not pass. A namespace declaration fails the check, since the simple forms
// have no step that selects one.
std::vector<const void*> Pointers(const std::vector<NodeRef>& nodes) {
    std::vector<const void*> pointers;
    for (const NodeRef& node : nodes) {
        EXPECT_FALSE(node.namespaceDecl);
        pointers.push_back(node.ptr);
    }
    return pointers;
}

// The same path with every step written out: child::, attribute::. libxml2
// neither streams nor is the adapter's walk taken for that form.
std::string Unabbreviated(std::string_view path) {
    std::string verbose;
    std::size_t at = 0;
    while (at < path.size()) {
        // The search starts one past the current slash, or it would find that same slash again.
        // When none follows, the step runs to the end of the path.
        std::size_t next = path.find('/', at + 1);
        if (next == std::string_view::npos)
            next = path.size();
        const std::string_view step = path.substr(at + 1, next - at - 1);
        verbose += step.front() == '@' ? "/attribute::" + std::string(step.substr(1))
                                       : "/child::" + std::string(step);
        at = next;
    }
    return verbose;
}

// Every node of the tree that can be a context: the document and what
// libxml2 finds below it, attributes and namespace-free nodes alike.
std::vector<NodeRef> EveryContext(DocTree& tree) {
    // The document is put in by hand because //node() selects what lies below the document and not
    // the document itself.
    std::vector<NodeRef> contexts{NodeRef{tree.doc, false}};
    // A document without children, as in the Empty fixture, leaves the document as the sole
    // context.
    if (tree.doc->children != nullptr) {
        for (const void* node : Libxml2Selects(tree.doc, "//node() | //@*"))
            contexts.push_back(NodeRef{const_cast<void*>(node), false});
    }
    return contexts;
}

// The expected count guards the fixture. Without it, a fixture that lost its nodes would let the
// walk and libxml2 agree on an empty result and the case would prove nothing.
struct SelectCase {
    const char* fixture;
    const char* path;
    std::size_t selected; // how many nodes libxml2 selects
};

// GoogleTest finds this by argument-dependent lookup and prints the fixture and path for a failing
// case. It must stay in the namespace of SelectCase to be found.
void PrintTo(const SelectCase& c, std::ostream* out) {
    *out << c.fixture << " " << c.path;
}

class XmlDomSimplePath : public ::testing::TestWithParam<SelectCase> {};

TEST_P(XmlDomSimplePath, SelectsWhatLibxml2Selects) {
    const SelectCase& c = GetParam();
    Tree tree = FixtureNamed(c.fixture).make();
    ASSERT_TRUE(tree);
    // Asserted before use, since the path is dereferenced below. It also shows that the case
    // really exercises the walk: a path that is not simple would go to libxml2 and be compared
    // with itself.
    const std::optional<SimplePath> path = SimplePath::Read(c.path);
    ASSERT_TRUE(path) << "not read as a simple path";

    const std::vector<const void*> expected = Libxml2Selects(tree->doc, c.path);
    EXPECT_EQ(expected.size(), c.selected) << "the fixture is not what the case expects";
    // The long form goes through the adapter too but is not walked, so a mismatch here points to
    // the adapter's handling of libxml2's results and not to the walk.
    EXPECT_EQ(Pointers(SelectNodes(*tree, NodeRef{tree->doc, false}, Unabbreviated(c.path))),
              expected)
        << Unabbreviated(c.path);

    std::vector<NodeRef> walked;
    // The largest bound takes the budget out of the picture, so a walk that reports meeting it is
    // wrong in itself.
    const SimplePath::Walk walk =
        path->Select(tree->doc, std::numeric_limits<std::uint64_t>::max(), walked);
    EXPECT_FALSE(walk.metBound);
    EXPECT_EQ(Pointers(walked), expected);

    // The paths start at the root, so the context must make no difference, be it an attribute, a
    // text node or a comment.
    for (const NodeRef& context : EveryContext(*tree)) {
        // Reading the type through xmlNode works for attributes and the document as well, because
        // libxml2's node structures share their leading members.
        EXPECT_EQ(Pointers(SelectNodes(*tree, context, c.path)), expected)
            << "context of type " << static_cast<xmlNode*>(context.ptr)->type;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlDomSimplePath,
    ::testing::Values(
        SelectCase{"DefaultNamespace", "/r", 0}, SelectCase{"DefaultNamespace", "/*", 1},
        SelectCase{"DefaultNamespace", "/*/a", 1}, SelectCase{"DefaultNamespace", "/*/b/c", 1},
        SelectCase{"DefaultNamespace", "/*/*", 3}, SelectCase{"DefaultNamespace", "/*/*/c", 2},
        SelectCase{"DefaultNamespace", "/*/b/a", 1},
        SelectCase{"DefaultNamespace", "/*/*/text()", 1}, SelectCase{"Prefixed", "/r/a", 2},
        SelectCase{"Prefixed", "/r/a/@x", 2}, SelectCase{"Prefixed", "/r/a/@*", 6},
        SelectCase{"Prefixed", "/r/*/@x", 3}, SelectCase{"Prefixed", "/r/*", 4},
        SelectCase{"Prefixed", "/r/a/@y", 1}, SelectCase{"Prefixed", "/r/a/@lang", 0},
        SelectCase{"Prefixed", "/r/*[1]/@x", 1}, SelectCase{"Prefixed", "/r/a[2]/@*", 2},
        SelectCase{"Prefixed", "/r/*[3]", 1}, SelectCase{"Prefixed", "/r/@*", 0},
        SelectCase{"EntitiesExpanded", "/r/a", 3}, SelectCase{"EntitiesExpanded", "/r/a[2]", 1},
        SelectCase{"EntitiesExpanded", "/r/b", 2}, SelectCase{"EntitiesExpanded", "/r/a/text()", 3},
        SelectCase{"EntityReferences", "/r/a", 1}, SelectCase{"EntityReferences", "/r/b", 0},
        SelectCase{"EntityReferences", "/r/*", 1}, SelectCase{"EntityReferences", "/r/a/text()", 1},
        SelectCase{"EntityReferences", "/r/text()", 0}, SelectCase{"CommentsAndPIs", "/r", 1},
        SelectCase{"CommentsAndPIs", "/r/a", 2}, SelectCase{"CommentsAndPIs", "/r/a[2]", 1},
        SelectCase{"CommentsAndPIs", "/r/a/text()", 4},
        SelectCase{"CommentsAndPIs", "/r/a[2]/text()", 3}, SelectCase{"CommentsAndPIs", "/r/*", 2},
        SelectCase{"CommentsAndPIs", "/*[1]", 1}, SelectCase{"RepeatedNames", "/r/a/b", 3},
        SelectCase{"RepeatedNames", "/r/a/b[2]", 1}, SelectCase{"RepeatedNames", "/r/a[2]/b", 1},
        SelectCase{"RepeatedNames", "/r/*/b[1]", 3}, SelectCase{"RepeatedNames", "/r/a[3]/b", 0},
        SelectCase{"RepeatedNames", "/r/a[4]", 0}, SelectCase{"RepeatedNames", "/r/b", 0},
        SelectCase{"RepeatedNames", "/r/a/c/b", 1}, SelectCase{"RepeatedNames", "/r/*/*/b", 1},
        SelectCase{"RepeatedNames", "/r/*[2]/b", 1}, SelectCase{"RepeatedNames", "/r/a/*", 4},
        SelectCase{"RepeatedNames", "/r/a/*[2]", 2},
        SelectCase{"RepeatedNames", "/r/a/b/text()", 3},
        SelectCase{"RepeatedNames", "/r/a[1]/b[2]/text()", 1},
        SelectCase{"RepeatedNames", "/r/a[999999999]", 0},
        SelectCase{"MixedContent", "/r/text()", 3}, SelectCase{"MixedContent", "/r/a/text()", 3},
        SelectCase{"MixedContent", "/r/a", 2}, SelectCase{"MixedContent", "/r/a[2]/text()", 0},
        SelectCase{"WhiteSpace", "/r/a/text()", 2}, SelectCase{"WhiteSpace", "/r/a/b", 2},
        SelectCase{"WhiteSpace", "/r/text()", 0}, SelectCase{"WhiteSpace", "/r/a", 3},
        SelectCase{"WhiteSpace", "/r/*[2]/text()", 2}, SelectCase{"WhiteSpaceKept", "/r/text()", 3},
        SelectCase{"WhiteSpaceKept", "/r/a/text()", 3},
        SelectCase{"WhiteSpaceKept", "/r/a[2]/b", 1},
        SelectCase{"DefaultedAttributes", "/r/a/@d", 0},
        SelectCase{"DefaultedAttributes", "/r/a/@*", 1},
        SelectCase{"DefaultedAttributes", "/r/a/@e", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/text", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/text()", 0},
        SelectCase{"NamesOfAxesAndTests", "/r/node", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/child", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/comment", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/attribute/@x", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/a.b", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/a-b", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/_c", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/div", 1},
        SelectCase{"NamesOfAxesAndTests", "/r/*", 9},
        SelectCase{"NamesOfAxesAndTests", "/r/text/text()", 1}, SelectCase{"Lone", "/r", 1},
        SelectCase{"Lone", "/r/a", 0}, SelectCase{"Lone", "/r/@x", 0}, SelectCase{"Lone", "/x", 0},
        SelectCase{"Lone", "/r/*", 0}, SelectCase{"Lone", "/r/text()", 0},
        SelectCase{"Lone", "/*[1]", 1}, SelectCase{"Lone", "/*[2]", 0},
        SelectCase{"Empty", "/r", 0}, SelectCase{"Empty", "/*", 0}, SelectCase{"Empty", "/*/@*", 0},
        SelectCase{"BuiltNamespaces", "/r/@x", 1}, SelectCase{"BuiltNamespaces", "/r/@*", 3},
        SelectCase{"BuiltNamespaces", "/r/@y", 1}, SelectCase{"BuiltNamespaces", "/r/*/@x", 1}));

// What is not exactly one of the simple forms is libxml2's to evaluate.
TEST(XmlDomSimplePathForms, OnlyTheSimpleFormsAreWalked) {
    // Being refused here is no error: most of these are valid XPath that libxml2 then evaluates.
    // "/@x" and "/text()" are refused because the first step must name an element, and "/a/@x/b"
    // because an attribute step must be last. "[0]", "[01]" and a position of ten digits are
    // refused, while nine digits are accepted. A name with bytes outside ASCII is left to libxml2
    // as well.
    for (std::string_view expression : {"",
                                        "/",
                                        "//a",
                                        "/a//b",
                                        "a/b",
                                        "./a",
                                        "/a/.",
                                        "/a/..",
                                        "/a/b ",
                                        " /a",
                                        "/a /b",
                                        "/a/ b",
                                        "/a/p:b",
                                        "/a/@p:x",
                                        "/a/child::b",
                                        "/a/b[last()]",
                                        "/a/b[0]",
                                        "/a/b[01]",
                                        "/a/b[1.0]",
                                        "/a/b[ 1]",
                                        "/a/b[1][2]",
                                        "/a/b[1234567890]",
                                        "/a/@x/b",
                                        "/a/@x[1]",
                                        "/@x",
                                        "/text()",
                                        "/a/text()/b",
                                        "/a/text()[1]",
                                        "/a/text ()",
                                        "/a/node()",
                                        "/a/comment()",
                                        "/a/b|/a/c",
                                        "/a/*b",
                                        "/a/\xC3\xA9",
                                        "/a/@",
                                        "/a/b[",
                                        "/a/b[1",
                                        "/a/$v",
                                        "/a/b()",
                                        "/a/-b",
                                        "/a/1b",
                                        "/a/b[1]x",
                                        "/a/@*x",
                                        "/a/*:b",
                                        "/a/b:*"}) {
        EXPECT_FALSE(SimplePath::Read(expression)) << expression;
    }
    // The accepted shape: element steps by name or *, each with at most one plain position, then
    // optionally one last attribute or text() step.
    for (std::string_view expression : {"/a", "/a/b/c", "/a/@x", "/a/@*", "/*", "/*/*[3]/@*",
                                        "/a/text()", "/a[1]/b[20]/text()", "/a.b/c-d/_e"}) {
        EXPECT_TRUE(SimplePath::Read(expression)) << expression;
    }
}

// <r><e/>... `count` times ...</r>
Tree Wide(int count) {
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i)
        xml += "<e/>";
    return ModuleParse(xml + "</r>");
}

// The budget tells what is left, so the amount used is the starting amount less that. `units` must
// be the number the budget was made with.
std::uint64_t Spent(const XPathBudget& budget, std::uint64_t units) {
    return units - budget.Left();
}

TEST(XmlDomSimplePathBudget, ChargesTheNodesItLooksAt) {
    Tree tree = Wide(1000);
    ASSERT_TRUE(tree);
    const NodeRef document{tree->doc, false};
    constexpr std::uint64_t kUnits = 1'000'000;

    // /r/e has to look at r and its 1000 children, so 1001 units is the least. The upper limit of
    // 1010 leaves a little room for overhead but would expose children counted twice.
    XPathBudget every(kUnits);
    EXPECT_EQ(SelectNodes(*tree, document, "/r/e", &every).size(), 1000u);
    EXPECT_GE(Spent(every, kUnits), 1001u) << "the root and each of its children";
    EXPECT_LE(Spent(every, kUnits), 1010u);

    // With [1] the step can end at the first e, so the cost stays within 10 units although 999
    // siblings follow.
    XPathBudget first(kUnits);
    EXPECT_EQ(SelectNodes(*tree, document, "/r/e[1]", &first).size(), 1u);
    EXPECT_LE(Spent(first, kUnits), 10u) << "a position ends the walk of its step";

    // r does not match x, so its 1000 children must not be looked at or charged.
    XPathBudget elsewhere(kUnits);
    EXPECT_TRUE(SelectNodes(*tree, document, "/x/e", &elsewhere).empty());
    EXPECT_LE(Spent(elsewhere, kUnits), 10u) << "a step that matches nothing is not walked below";
}

// A budget too small for the selection ends it, walked or evaluated by
// libxml2 alike, and every later selection of the resolution.
TEST(XmlDomSimplePathBudget, ABudgetThatRunsOutEndsTheSelection) {
    Tree tree = Wide(1000);
    ASSERT_TRUE(tree);
    // The first form is walked and the second is evaluated by libxml2. Both need more than 500
    // units, so both must fail with the same code and message.
    for (std::string_view expression : {"/r/e", "/child::r/child::e"}) {
        // A fresh budget for each expression, since an exhausted one would fail the second before
        // it did any work.
        XPathBudget budget(500);
        try {
            SelectNodes(*tree, NodeRef{tree->doc, false}, expression, &budget);
            ADD_FAILURE() << "no error for " << expression;
        } catch (const ComError& error) {
            EXPECT_EQ(error.code(), E_OUTOFMEMORY) << expression;
            EXPECT_EQ(error.description(), "XPath work budget exceeded") << expression;
        }
        EXPECT_TRUE(budget.Exhausted()) << expression;
        // /r alone would cost next to nothing. It throws because the budget stays exhausted once
        // it has run out.
        EXPECT_THROW(SelectNodes(*tree, NodeRef{tree->doc, false}, "/r", &budget), ComError);
    }
}

// A global, because the handler is a plain C function pointer and is installed with a null
// context.
int written = 0;

// The parameters follow libxml2's generic error handler type. It counts calls and ignores what
// they say.
void CountWritten(void*, const char*, ...) {
    ++written;
}

// The paths libxml2 streams (no '[', '(' or '@') meet the budget as the
// others do, and say nothing on the thread's generic error channel, which is
// the host's own again afterwards.
TEST(XmlDomSimplePathBudget, AStreamedPathThatRunsOutEndsTheSelectionQuietly) {
    Tree tree = Wide(1000);
    ASSERT_TRUE(tree);
    written = 0;
    // Stands in for a handler the host set before selecting. From here on, what libxml2 writes on
    // this channel raises the count.
    xmlSetGenericErrorFunc(nullptr, &CountWritten);
    // None of these is a simple path: three use a double slash and r/e is relative. They therefore
    // go to libxml2, which streams them.
    for (std::string_view expression : {"//e", "/r//e", "r/e", "//*"}) {
        written = 0;
        XPathBudget budget(500);
        try {
            SelectNodes(*tree, NodeRef{tree->doc, false}, expression, &budget);
            ADD_FAILURE() << "no error for " << expression;
        } catch (const ComError& error) {
            EXPECT_EQ(error.code(), E_OUTOFMEMORY) << expression;
            EXPECT_EQ(error.description(), "XPath work budget exceeded") << expression;
        }
        EXPECT_TRUE(budget.Exhausted()) << expression;
        EXPECT_EQ(written, 0) << expression;
    }
    // Calls whatever handler is now installed. One call counted proves that the selections put
    // CountWritten back after silencing the channel.
    xmlGenericError(xmlGenericErrorContext, "the host's own\n");
    EXPECT_EQ(written, 1) << "the host's handler is in place again";
    // A null handler restores libxml2's default, so later tests do not write into this counter.
    xmlSetGenericErrorFunc(nullptr, nullptr);
    // The earlier failures must leave nothing behind: with a new and sufficient budget the same
    // tree yields its 1000 nodes.
    XPathBudget enough(1'000'000);
    EXPECT_EQ(SelectNodes(*tree, NodeRef{tree->doc, false}, "//e", &enough).size(), 1000u);
}

TEST(XmlDomSimplePathBudget, AWalkStopsAtItsBound) {
    Tree tree = Wide(1000);
    ASSERT_TRUE(tree);
    const std::optional<SimplePath> path = SimplePath::Read("/r/e");
    ASSERT_TRUE(path);
    std::vector<NodeRef> nodes;
    // Select is called directly, so meeting the bound comes back in the result and not as an
    // exception. It stops at exactly 100 units, and since r takes one of them, fewer than 100 e
    // elements can have been collected.
    const SimplePath::Walk walk = path->Select(tree->doc, 100, nodes);
    EXPECT_TRUE(walk.metBound);
    EXPECT_EQ(walk.units, 100u);
    EXPECT_LT(nodes.size(), 100u);
}

// The errors a selection raises before anything is evaluated are the same
// for a walked path as for any other expression.
TEST(XmlDomSimplePathErrors, AsForEveryExpression) {
    Tree tree = ModuleParse("<r xmlns:p='urn:p'><a/></r>");
    ASSERT_TRUE(tree);
    // A namespace declaration is an unusual context: a selection from it is refused. It is fetched
    // here to provoke that error below.
    const std::vector<NodeRef> declarations =
        SelectNodes(*tree, NodeRef{tree->doc, false}, "/r/namespace::p");
    ASSERT_EQ(declarations.size(), 1u);
    ASSERT_TRUE(declarations[0].namespaceDecl);

    // Turns the outcome into text, code and description together, so that two failures can be
    // compared at once. "none" means that nothing was thrown.
    auto failure = [&](NodeRef context, std::string_view expression, XPathBudget* budget) {
        try {
            SelectNodes(*tree, context, expression, budget);
        } catch (const ComError& error) {
            return std::to_string(error.code()) + " " + error.description();
        }
        return std::string("none");
    };
    // Adding [.] does not change the selection, as a node set holding the node itself is true, but
    // it is no simple form. Each pair thus asks the same thing once by the walk and once by
    // libxml2.
    for (auto [simple, other] : {std::pair<std::string_view, std::string_view>{"/r/a", "/r/a[.]"},
                                 {"/r/@x", "/r/@x[.]"},
                                 {"/r/text()", "/r/text()[.]"}}) {
        ASSERT_TRUE(SimplePath::Read(simple));
        EXPECT_EQ(failure(declarations[0], simple, nullptr),
                  failure(declarations[0], other, nullptr));
        // Needed beside the comparison above, which would also hold if neither expression failed.
        EXPECT_NE(failure(declarations[0], simple, nullptr), "none");
        // For /r/a this is seven characters with a NUL in fifth place. The whole text must be
        // judged: cut at the NUL it would read as the valid path /r/a.
        const std::string withNul = std::string(simple) + '\0' + "/b";
        EXPECT_EQ(failure(NodeRef{tree->doc, false}, withNul, nullptr),
                  std::to_string(E_FAIL) + " Invalid expression");
        XPathBudget spent(1);
        // Exhausted by hand, so that the error comes from the state of the budget at the start and
        // not from work done.
        spent.Exhaust();
        EXPECT_EQ(failure(NodeRef{tree->doc, false}, simple, &spent),
                  failure(NodeRef{tree->doc, false}, other, &spent));
        EXPECT_NE(failure(NodeRef{tree->doc, false}, simple, &spent), "none");
    }
}

// A select reaches the selection as UTF-8 whatever it holds: short ASCII
// ones are narrowed in place, the others converted.
TEST(XmlDomSelectText, EveryExpressionArrivesAsWritten) {
    tessmark::ComPtr<XmlDocument> doc =
        xmldom::testing::Parse("<r><\xC3\xA9 a='1'>x</\xC3\xA9><e>y</e></r>");
    // At 300 characters this is far from a short expression. In the cases below a second condition
    // follows the literal, so the one match is found only if the text after it arrives too.
    const std::u16string longLiteral(300, u'z');
    // Half of a surrogate pair has no regular UTF-8 form. The expression must still go through and
    // match nothing, without an error.
    const std::u16string loneSurrogate(1, char16_t{0xD800});
    struct Case {
        std::u16string expression;
        std::int32_t selected;
    };
    // The text of the elements is x and y. Both differ from the accented letter, giving 2, while
    // the long literals match neither, so their single hits come from . = 'y' and from @a = '1'.
    for (const Case& c : {Case{u"/r/\u00E9", 1}, Case{u"/r/e", 1}, Case{u"/r/*[. != '\u00E9']", 2},
                          Case{u"/r/*[. = '" + longLiteral + u"' or . = 'y']", 1},
                          Case{u"/r/*[. = '\u00E9" + longLiteral + u"' or @a = '1']", 1},
                          Case{u"/r/*[. = '" + loneSurrogate + u"']", 0}}) {
        XmlNodeList list = doc->selectNodes(c.expression);
        std::int32_t count = -1;
        EXPECT_EQ(list.length(&count), S_OK);
        EXPECT_EQ(count, c.selected) << xmldom::testing::Utf8(c.expression);
    }
}

} // namespace
} // namespace xmldom::detail
