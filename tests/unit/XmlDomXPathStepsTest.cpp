// Steps that libxml2 merges from many context nodes, written as calls of the
// counted steps: the text from the first such step on becomes the groups the
// call names (a predicate that is the path alone calls the form that stops at
// the first node), nothing else of it changes, and what reads otherwise than
// as libxml2 reads it is left as it is.
#include "xmldom/libxml2/XMLDomXPathSteps.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

// A numeric argument in the rewritten text is an index into `groups`, so the order of that vector
// is as much part of the expectation as its content.
struct RewriteCase {
    const char* name;
    const char* expression;
    std::optional<std::string> rewritten; // none: left as it is
    std::vector<std::string> groups;
};

// Keeps failure output to the name of the case.
void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << c.name;
}

class StepsAsCallsTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(StepsAsCallsTest, WritesTheMergedStepsAsGroups) {
    // "f" is the name to call where the nodes themselves are wanted and "any" where a predicate
    // asks merely whether there are some. The names are handed in, so the expected texts use these
    // two.
    std::optional<StepsRewrite> rewrite = StepsAsCalls(GetParam().expression, "f", "any");
    // Asserted first, since the fields are read only if both sides hold a rewrite. The message
    // shows an unexpected rewrite in full.
    ASSERT_EQ(rewrite.has_value(), GetParam().rewritten.has_value())
        << (rewrite ? rewrite->expression : std::string("left as it is"));
    if (!rewrite)
        return;
    EXPECT_EQ(rewrite->expression, *GetParam().rewritten);
    EXPECT_EQ(rewrite->groups, GetParam().groups);
}

// "/r/a[1]/following::b[2]/c//d[@x]" becomes "f(/r/a[1], 0, 1)": group 0 runs from the following
// step through c, and the double slash opens group 1, where it is spelled
// descendant-or-self::node(). In NestedInAGroup the inner path is numbered first, so ancestor::d
// is group 0 and the outer step, which now contains "any(c, 0)", is group 1. As part of a larger
// condition the same kind of path calls f instead. The last cases stay as they are, for instance
// "./following::a", where one node precedes the step and nothing has to be merged.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepsAsCallsTest,
    ::testing::Values(
        RewriteCase{
            "FollowingSiblings", "//e/following-sibling::e", "f(//e, 0)", {"following-sibling::e"}},
        RewriteCase{"DoubleSlashInside", "//a//b", "f(//a, 0)", {"descendant-or-self::node()/b"}},
        RewriteCase{"ParentAfterMany", "a/b/../c", "f(a/b, 0)", {"../c"}},
        RewriteCase{"GroupsEndAtTheNextMergedStep",
                    "/r/a[1]/following::b[2]/c//d[@x]",
                    "f(/r/a[1], 0, 1)",
                    {"following::b[2]/c", "descendant-or-self::node()/d[@x]"}},
        RewriteCase{"DoubleSlashBeforeAMergedStep",
                    "a//following::b",
                    "f(a, 0, 1)",
                    {"descendant-or-self::node()", "following::b"}},
        RewriteCase{
            "SelfAfterADoubleSlash", "a/b[1]//.", "f(a/b[1], 0)", {"descendant-or-self::node()/."}},
        RewriteCase{"FirstStepFromTheContext",
                    "following::a/preceding::b",
                    "f(following::a, 0)",
                    {"preceding::b"}},
        RewriteCase{"AncestorsOfMany", "//a/ancestor::*", "f(//a, 0)", {"ancestor::*"}},
        RewriteCase{"AfterAFilter",
                    "(//a | //b)/following-sibling::*",
                    "f((//a | //b), 0)",
                    {"following-sibling::*"}},
        RewriteCase{"AfterALiteral", "'x'/following::a", "f('x', 0)", {"following::a"}},
        RewriteCase{"AfterAFunction", "id('a')/..", "f(id('a'), 0)", {".."}},
        RewriteCase{"InAFunctionsArgument", "count(//a/..)", "count(f(//a, 0))", {".."}},
        RewriteCase{"APredicatesWholeExpression",
                    "//a[b/following::c]",
                    "//a[any(b, 0)]",
                    {"following::c"}},
        RewriteCase{"PartOfAPredicate",
                    "//a[b/following::c and 1]",
                    "//a[f(b, 0) and 1]",
                    {"following::c"}},
        RewriteCase{"NestedInAGroup",
                    "//a/following::b[c/ancestor::d]",
                    "f(//a, 1)",
                    {"ancestor::d", "following::b[any(c, 0)]"}},
        RewriteCase{"EachOperandOfAUnion",
                    "//a/following::b | //c/..",
                    "f(//a, 0) | f(//c, 1)",
                    {"following::b", ".."}},
        RewriteCase{"UnderAMinus", "-//a/..", "-f(//a, 0)", {".."}},
        RewriteCase{"BeforeAMultiplication", "a/..*2", "f(a, 0)*2", {".."}},
        RewriteCase{"BlanksKeptInsideSteps",
                    "a / following-sibling :: b [ 1 ] ",
                    "f(a, 0) ",
                    {"following-sibling :: b [ 1 ]"}},
        RewriteCase{
            "AnElementNamedLikeAnAxis", "child/following::x", "f(child, 0)", {"following::x"}},
        RewriteCase{"AttributesThenTheirParents", "//@id/..", "f(//@id, 0)", {".."}},
        RewriteCase{"OneNodeBeforeTheStep", "./following::a", std::nullopt, {}},
        RewriteCase{"TheParentBeforeTheStep", "../following::a", std::nullopt, {}},
        RewriteCase{"DoubleSlashFromOneNode", "..//a", std::nullopt, {}},
        RewriteCase{"ChildStepsOnly", "/r/a/b[1]", std::nullopt, {}},
        RewriteCase{"AttributesAndSelf", "//a/@x | //a/self::b", std::nullopt, {}},
        RewriteCase{"TheNamespaceAxis", "//a/namespace::*/..", std::nullopt, {}},
        RewriteCase{"TheRootTwice", "/ /a/..", std::nullopt, {}},
        RewriteCase{"AnUnclosedCall", "count(", std::nullopt, {}},
        RewriteCase{"APredicateAfterDotDot", "a/..[1]", std::nullopt, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace xmldom::detail
