// The counted steps select what libxml2 selects alone: for each expression
// of the table, from every node of small fixtures, the adapter's selection
// (its merging steps rewritten as calls of the counted steps) and libxml2's
// own evaluation of the text as written give the same nodes in the same
// order, or fail with the same error. Over many context nodes the counted
// steps stay inside the bound where libxml2's merge took seconds, and meet
// it, as any selection does, where the steps themselves are too many.
#include "XmlDomTestSupport.h"

#include "kit/HostileText.h"
#include "xmldom/libxml2/XMLDomTree.h"
#include "xmldom/libxml2/XMLDomXPathSteps.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace xmldom::testing {
namespace {

using xmldom::DocTree;

// Evaluates each XPath expression through the adapter's SelectNodes and through plain
// xmlXPathEval, and compares the two results as Outcome values. Adapter and Libxml2Alone each
// reduce a run to node pointers in order or to an error text. Both work on the same parsed tree,
// without which comparing pointers would mean nothing, and ContextNodes supplies the starting
// nodes. The remaining tests measure work instead: selections that fit a given XPathBudget,
// selections that exhaust it, and one that runs into the bound used when no budget is passed.
struct Outcome {
    std::vector<const void*> nodes;
    std::string error; // empty when it selected
};

// GoogleTest prints a mismatch with this. Only the number of nodes appears, so two outcomes that
// differ just in order or identity print alike.
std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (!outcome.error.empty())
        return out << "error \"" << outcome.error << "\"";
    return out << outcome.nodes.size() << " nodes";
}

// Vector equality makes order count: the same nodes in another order are a mismatch.
bool operator==(const Outcome& a, const Outcome& b) {
    return a.nodes == b.nodes && a.error == b.error;
}

// libxml2's texts for the codes its evaluation stops with in the table, as
// the adapter raises them.
std::string MessageFor(int xpathError) {
    // These texts must match the adapter's word for word, since outcomes compare them as strings.
    // A code that is not listed appears by its number in the printed mismatch.
    switch (xpathError) {
    case XPATH_UNDEF_VARIABLE_ERROR:
        return "Undefined variable";
    case XPATH_UNKNOWN_FUNC_ERROR:
        return "Unregistered function";
    case XPATH_INVALID_TYPE:
        return "Invalid type";
    case XPATH_INVALID_ARITY:
        return "Invalid number of arguments";
    default:
        return "error " + std::to_string(xpathError);
    }
}

void KeepFirstError(void* userData, detail::XmlErrorArg error) {
    auto* message = static_cast<std::string*>(userData);
    // Later errors do not replace the first. libxml2 reports XPath errors in its general
    // numbering, offset by XML_XPATH_EXPRESSION_OK, and subtracting that gives back the XPATH_
    // codes that MessageFor switches on.
    if (message->empty() && error != nullptr)
        *message = MessageFor(error->code - static_cast<int>(XML_XPATH_EXPRESSION_OK));
}

// libxml2 alone: the text as written, compiled and evaluated by libxml2
// with the adapter's settings and nothing of the adapter's own.
Outcome Libxml2Alone(xmlDocPtr doc, xmlNodePtr context, const std::string& expression) {
    std::unique_ptr<xmlXPathContext, void (*)(xmlXPathContextPtr)> xpath(xmlXPathNewContext(doc),
                                                                         xmlXPathFreeContext);
    Outcome outcome;
    xpath->flags = XML_XPATH_CHECKNS;
    xpath->node = context;
    xpath->error = KeepFirstError;
    // The handler writes straight into the outcome, so a non-empty text after the evaluation is
    // the sign that it failed.
    xpath->userData = &outcome.error;
    std::unique_ptr<xmlXPathObject, void (*)(xmlXPathObjectPtr)> result(
        xmlXPathEval(reinterpret_cast<const xmlChar*>(expression.c_str()), xpath.get()),
        xmlXPathFreeObject);
    // Tested before the result, because a failed evaluation gives no object and would otherwise be
    // recorded as "Invalid type" whatever its real cause.
    if (!outcome.error.empty())
        return outcome;
    // An expression that yields a string, number or boolean selects no nodes and is recorded as a
    // type error.
    if (!result || result->type != XPATH_NODESET) {
        outcome.error = MessageFor(XPATH_INVALID_TYPE);
        return outcome;
    }
    // An empty selection may come with a null set, which leaves the outcome with no nodes and no
    // error.
    if (xmlNodeSetPtr set = result->nodesetval) {
        // libxml2 does not promise a set in document order, so it is sorted before its order is
        // compared with the adapter's.
        xmlXPathNodeSetSort(set);
        for (int i = 0; i < set->nodeNr; ++i) {
            // Nodes of a type that IsExposed turns down are left out, so that they do not count as
            // a difference.
            if (detail::IsExposed(set->nodeTab[i]->type))
                outcome.nodes.push_back(set->nodeTab[i]);
        }
    }
    return outcome;
}

// SelectNodes finishes before the loop takes its first node, so an error it throws leaves the node
// list empty, just as Libxml2Alone returns before it collects any.
Outcome Adapter(DocTree& tree, xmlNodePtr context, const std::string& expression) {
    Outcome outcome;
    try {
        for (const NodeRef& node : detail::SelectNodes(tree, NodeRef{context, false}, expression))
            outcome.nodes.push_back(node.ptr);
    } catch (const ComError& error) {
        outcome.error = error.description();
    }
    return outcome;
}

// Every node of the tree that a selection can start from: the document,
// elements, attributes, and the other nodes of content.
std::vector<xmlNodePtr> ContextNodes(xmlDocPtr doc) {
    std::vector<xmlNodePtr> nodes{reinterpret_cast<xmlNodePtr>(doc)};
    // The vector is also the queue: nodes appended in the body are visited later by the same loop.
    // It goes by index because push_back may move the storage and invalidate iterators. For <a
    // x='1'><b/></a> the result is the document, a, x, b.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        xmlNodePtr node = nodes[i];
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                nodes.push_back(reinterpret_cast<xmlNodePtr>(attribute));
        }
        // Attributes are listed but not entered, so the text nodes holding their values are not
        // starting points.
        if (node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE) {
            for (xmlNodePtr child = node->children; child; child = child->next)
                nodes.push_back(child);
        }
    }
    return nodes;
}

// The first fixture mixes nested and sibling elements with attributes, text, a comment and a
// processing instruction. The second nests elements of one name, so the ancestors and descendants
// of different context nodes overlap and have to be merged without duplicates. The third adds
// whitespace text between elements and a CDATA section.
constexpr const char* kFixtures[] = {
    "<r><a id='1'><b>x</b><b>y<c/></b></a><a id='2'><b><b>z</b></b>t<!--c--><?p d?></a>"
    "<e n='1'/><e n='2'><a id='3'><b/></a></e><f/><e n='3'/>w<e n='4'/></r>",
    "<a><a x='1'><a><b/></a><b/></a><b><a/><b x='2'/></b></a>",
    "<r>\n <s>1</s>\n <s>2<![CDATA[c]]></s>\n <t><s>3</s><s/></t>\n <s>4</s>\n</r>",
};

struct DifferentialCase {
    const char* name;
    const char* expression;
    // Without this flag a case whose steps were no longer rewritten would still pass, comparing
    // libxml2 with itself.
    bool rewritten; // whether it has steps to count (some of which libxml2 streams itself)
};

// Makes GoogleTest show the case's name instead of the bytes of the struct.
void PrintTo(const DifferentialCase& c, std::ostream* out) {
    *out << c.name;
}

class CountedStepsSelectAsLibxml2 : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(CountedStepsSelectAsLibxml2, FromEveryNodeOfEachFixture) {
    const std::string expression = GetParam().expression;
    // StepsAsCalls gives no value when it finds nothing to rewrite, which is what a false flag
    // expects.
    EXPECT_EQ(
        detail::StepsAsCalls(expression, detail::kCountedStepsName, detail::kCountedAnyStepsName)
            .has_value(),
        GetParam().rewritten);
    int reported = 0;
    std::size_t selected = 0;
    for (const char* fixture : kFixtures) {
        DocTree tree(xmlReadMemory(fixture, static_cast<int>(std::strlen(fixture)), nullptr,
                                   nullptr, XML_PARSE_NONET));
        ASSERT_NE(tree.doc, nullptr);
        for (xmlNodePtr context : ContextNodes(tree.doc)) {
            Outcome adapter;
            {
                // Scoped to the adapter's run: the spy is gone before libxml2 evaluates alone, so
                // messages from that second run are not counted.
                const Libxml2ChannelSpy spy;
                adapter = Adapter(tree, context, expression);
                reported += spy.Messages();
            }
            const Outcome alone = Libxml2Alone(tree.doc, context, expression);
            EXPECT_EQ(adapter, alone)
                << "from a node of type " << context->type << " named "
                << (context->name ? reinterpret_cast<const char*>(context->name) : "") << " in "
                << fixture;
            // Adds up over all fixtures and context nodes, because many expressions rightly select
            // nothing from some of them.
            selected += alone.nodes.size();
        }
    }
    EXPECT_EQ(reported, 0) << "the adapter reported on libxml2's channels";
    // Guards against two empty selections passing for agreement. Cases whose names begin with
    // "Error" are exempt, as they may select nothing anywhere.
    if (std::string_view(GetParam().name).rfind("Error", 0) != 0) {
        EXPECT_GT(selected, 0u) << "the table's expressions select something somewhere";
    }
}

// Names beginning with "Error" have a meaning to the test above, so keep that prefix for
// expressions that are meant to fail. ErrorOnlyWhereACandidateIs has candidates for its faulty
// predicate in the first fixture alone, where e elements follow f; the other two have no f.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountedStepsSelectAsLibxml2,
    ::testing::Values(
        DifferentialCase{"FollowingSiblings", "//e/following-sibling::e", true},
        DifferentialCase{"FollowingSiblingFirst", "//*/following-sibling::*[1]", true},
        DifferentialCase{"FollowingSiblingLast", "//*/following-sibling::node()[last()]", true},
        DifferentialCase{"PrecedingSiblingFirst", "//*/preceding-sibling::*[1]", true},
        DifferentialCase{"PrecedingSiblingLast", "//*/preceding-sibling::node()[last()]", true},
        DifferentialCase{"PrecedingSiblingSecond", "//*/preceding-sibling::*[position() = 2]",
                         true},
        DifferentialCase{"AncestorsFirst", "//b/ancestor::*[1]", true},
        DifferentialCase{"AncestorsLast", "//b/ancestor::*[last()]", true},
        DifferentialCase{"AncestorsOrSelfSecond", "//b/ancestor-or-self::*[2]", true},
        DifferentialCase{"AncestorNodes", "//node()/ancestor::node()", true},
        DifferentialCase{"DescendantsOfDescendants", "//*//*", true},
        DifferentialCase{"DescendantsOfDescendantsCounted", "//*[1]//*", true},
        DifferentialCase{"DoubleSlashThenFirst", "//a//b[1]", true},
        DifferentialCase{"DoubleSlashThenLast", "//*//*[last()]", true},
        DifferentialCase{"DoubleSlashThenText", "/*/*//text()", true},
        DifferentialCase{"DescendantSecond", "//a/descendant::*[2]", true},
        DifferentialCase{"DescendantOrSelfFirst", "//a/descendant-or-self::*[1]", true},
        DifferentialCase{"Parents", "//b/..", true},
        DifferentialCase{"ParentsOfEverything", "//node()/..", true},
        DifferentialCase{"ParentsThenChildren", "//b/../b", true},
        DifferentialCase{"ParentsOfAttributes", "//@*/..", true},
        DifferentialCase{"Following", "//b/following::*", true},
        DifferentialCase{"FollowingFirst", "//b/following::node()[1]", true},
        DifferentialCase{"PrecedingFirst", "//b/preceding::*[1]", true},
        DifferentialCase{"PrecedingNodes", "//*/preceding::node()", true},
        DifferentialCase{"PrecedingLast", "//s/preceding::*[last()]", true},
        DifferentialCase{"AttributesOfAncestors", "//b/ancestor::*/@*", true},
        DifferentialCase{"ChildrenOfAncestors", "//b/ancestor::*/b", true},
        DifferentialCase{"SelfAfterAMergedStep", "//b/ancestor::*/self::a", true},
        DifferentialCase{"DotAfterADoubleSlash", "//a//.", true},
        DifferentialCase{"ChainOfMergedSteps",
                         "//e/following-sibling::e/preceding-sibling::*/ancestor-or-self::*", true},
        DifferentialCase{"DoubleSlashBeforeAMergedStep", "/*/*//following::*[1]", true},
        DifferentialCase{"PredicatesOnEachStep",
                         "//*[@n > 1]/preceding-sibling::*[@n][1]/following::*[2]", true},
        DifferentialCase{"PositionsFromTheEnd", "//*/preceding-sibling::*[position() = last() - 1]",
                         true},
        DifferentialCase{"ManyPredicates", "//*/following::*[position() > 1][1]", true},
        DifferentialCase{"InAPredicate", "//*[b/following-sibling::*]", true},
        DifferentialCase{"InAPredicateWithMoreSteps", "//*[*/following::*/b]", true},
        DifferentialCase{"InAPredicateInParentheses", "//*[(*/following::*)]", true},
        DifferentialCase{"PartOfAPredicate", "//*[*/following::* and @id]", true},
        DifferentialCase{"APredicatesChainOfGroups", "//*[*/following::*/ancestor::a]", true},
        DifferentialCase{"InAPredicateOfAGroup", "//*/following::*[*/ancestor::a]", true},
        DifferentialCase{"CountInAPredicate", "//*[count(*/following::*) = 3]", true},
        DifferentialCase{"InAFunctionsArgument", "//*[string(node()/..) = 'x']", true},
        DifferentialCase{"InAFilter", "(//b/ancestor::*)[2]", true},
        DifferentialCase{"LastOfAFilter", "(//*/following-sibling::*)[last()]", true},
        DifferentialCase{"AfterAFilter", "(//b | //s)/following-sibling::*", true},
        DifferentialCase{"AfterAFilterWithAPredicate", "(//b)[2]/following::*[1]", true},
        DifferentialCase{"OperandsOfAUnion", "//b/.. | //e/following-sibling::e | //s", true},
        DifferentialCase{"AUnionInsideAGroup", "//b/ancestor::*[self::a | self::r]", true},
        DifferentialCase{"AUnionBeforeTheSteps", "(//a | //e)/following-sibling::*", true},
        DifferentialCase{"Relative", "*/following-sibling::*", true},
        DifferentialCase{"RelativeDoubleSlash", "*//b", true},
        DifferentialCase{"FromTheContextAlone", "following::*/..", true},
        DifferentialCase{"ParentOfTheContext", "../*/following-sibling::*[1]", true},
        DifferentialCase{"ByAttributeValue", "//*[@id = //e/following-sibling::*/@n]", true},
        DifferentialCase{"ComparedAcrossSteps", "//*[. = //*/following::*]", true},
        DifferentialCase{"ProcessingInstructions", "//processing-instruction()/ancestor::*[1]",
                         true},
        DifferentialCase{"Comments", "//comment()/preceding::text()", true},
        DifferentialCase{"StreamedByLibxml2", "//a//b", true},
        DifferentialCase{"ChildStepsOnly", "/r/a/b", false},
        DifferentialCase{"NamespacesThenParents", "//*/namespace::*/..", false},
        DifferentialCase{"ErrorOfANonNodeSet", "'x'/following::*", true},
        DifferentialCase{"ErrorOfAnUnknownFunction", "//b/ancestor::*[nothing()]", true},
        DifferentialCase{"ErrorOfAnUndefinedVariable", "//b/following::*[$v]", true},
        DifferentialCase{"ErrorOfAFunctionsArguments", "//*/following::*[concat(.)]", true},
        DifferentialCase{"ErrorOnlyWhereACandidateIs", "//f/following-sibling::*[name(1)]", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A whole resolution's budget, as the module gives one.
constexpr std::uint64_t kBudget = 10'000'000;

TEST(CountedSteps, SiblingsThatTookSecondsAreMergedInsideTheBound) {
    // libxml2 alone: 4 seconds over 2,000 siblings.
    tessmark::ComPtr<XmlDocument> doc = Parse(testkit::hostile::Siblings(2'000));
    // The budget belongs to the caller and outlives the selection, so what is left of it can be
    // read afterwards.
    XPathBudget budget(kBudget);
    XmlNodeList list = doc->node().selectNodes(u"//e/following-sibling::e", budget);
    std::int32_t count = 0;
    EXPECT_EQ(list.length(&count), S_OK);
    // Every e but the first follows another one, and each appears once however many siblings
    // precede it.
    EXPECT_EQ(count, 1'999);
    EXPECT_FALSE(budget.Exhausted());
    // The pairs of an e and a later e number 2,000 * 1,999 / 2 = 1,999,000. The steps that find
    // the e elements bring the work past 2,000,000, so a count that missed the merging would fail
    // here.
    EXPECT_LT(budget.Left(), kBudget - 2'000'000) << "each step libxml2 took was counted";
}

struct SpentCase {
    const char* name;
    std::string xml;
    // Kept as UTF-16 because selectNodes takes it in that form, unlike the table above, whose
    // expressions go to libxml2 as bytes.
    const char16_t* expression;
};

void PrintTo(const SpentCase& c, std::ostream* out) {
    *out << c.name;
}

class CountedStepsPastTheBudget : public ::testing::TestWithParam<SpentCase> {};

// Each case must fail with the budget's own error, leave the budget exhausted, print nothing
// through libxml2 and leave the document usable.
TEST_P(CountedStepsPastTheBudget, StopTheSelectionAndSpendIt) {
    tessmark::ComPtr<XmlDocument> doc = Parse(GetParam().xml);
    const Libxml2ChannelSpy spy;
    // Below the work of the cheapest sibling case: 2,000 siblings make 1,999,000 pairs, about
    // twice this.
    XPathBudget budget(1'000'000);
    try {
        // The returned list is dropped, so the error has to come from this call itself and not
        // from reading the list later.
        doc->node().selectNodes(GetParam().expression, budget);
        ADD_FAILURE() << "selected inside the budget";
    } catch (const ComError& error) {
        // Running out of a budget that was passed in gives E_OUTOFMEMORY, while the bound of a
        // selection without one gives E_FAIL, as the last test shows. The code tells the two
        // apart.
        EXPECT_EQ(error.code(), E_OUTOFMEMORY);
        EXPECT_EQ(error.description(), "XPath work budget exceeded");
    }
    EXPECT_TRUE(budget.Exhausted());
    EXPECT_EQ(spy.Messages(), 0);
    // Selects without the spent budget, so it succeeds unless the stopped evaluation left
    // something behind in the document.
    EXPECT_EQ(Select(*doc, "/r").size(), 1u) << "the document serves the next selection";
}

// In the InAPredicate case, "and 1" makes the path an operand instead of the whole predicate. The
// early stop that the next test relies on then does not apply, and the full merge spends the
// budget.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountedStepsPastTheBudget,
    ::testing::Values(
        SpentCase{"FollowingSiblings", testkit::hostile::Siblings(2'000),
                  u"//e/following-sibling::e"},
        SpentCase{"PrecedingSiblings", testkit::hostile::Siblings(2'000),
                  u"//e/preceding-sibling::e[last()]"},
        SpentCase{"Following", testkit::hostile::Siblings(2'000), u"//e/following::e"},
        SpentCase{"AncestorsOrSelf", testkit::hostile::Pairs(50'000), u"//e/ancestor-or-self::*"},
        SpentCase{"Parents", testkit::hostile::Pairs(100'000), u"//e/.."},
        SpentCase{"DescendantsOfMany", testkit::hostile::Pairs(50'000), u"//a//e[1]"},
        SpentCase{"InAPredicate", testkit::hostile::Siblings(2'000),
                  u"/r[e/following-sibling::e and 1]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountedSteps, APredicateThatIsThePathAloneStopsAtTheFirstNodeAsLibxml2Does) {
    // Read as a boolean, the last step stops at the first context node that
    // gives a node; every node of the path before it is still evaluated.
    tessmark::ComPtr<XmlDocument> doc = Parse(testkit::hostile::Siblings(8'000));
    // Merging 8,000 siblings in full would take 8,000 * 7,999 / 2 = 31,996,000 steps. A budget of
    // 100,000 is enough only if the last step stops at the first e that has a following sibling.
    XPathBudget budget(100'000);
    XmlNodeList list = doc->node().selectNodes(u"/r[e/following-sibling::e]", budget);
    std::int32_t count = 0;
    EXPECT_EQ(list.length(&count), S_OK);
    // The one node is r itself; the path in the predicate merely decides whether r is kept.
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(budget.Exhausted());
}

TEST(CountedSteps, ASelectionPastItsOwnBoundFailsAsAnyDoes) {
    tessmark::ComPtr<XmlDocument> doc = Parse(testkit::hostile::Siblings(8'000));
    const Libxml2ChannelSpy spy;
    try {
        // No budget is passed, so the selection's own bound has to stop it, with nearly 32 million
        // pairs to go through.
        doc->node().selectNodes(u"//e/following-sibling::e");
        ADD_FAILURE() << "selected inside the bound";
    } catch (const ComError& error) {
        EXPECT_EQ(error.code(), E_FAIL);
        EXPECT_EQ(error.description(), "Operation limit exceeded");
    }
    // The failure reaches the caller as an exception alone, with nothing printed through libxml2's
    // error channels.
    EXPECT_EQ(spy.Messages(), 0);
}

} // namespace
} // namespace xmldom::testing
