// Unions rewritten as calls of the counted union: each operand runs from the
// operator, comma or bracket before it to the next one at its own depth, and
// nothing else of the text changes.
#include "xmldom/libxml2/XMLDomXPathCounted.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace xmldom::detail {
namespace {

struct RewriteCase {
    const char* name;
    const char* expression;
    std::optional<std::string> rewritten; // none: left as it is
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << c.name;
}

class UnionsAsCallsTest : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(UnionsAsCallsTest, WritesEachUnionAsOneCall) {
    EXPECT_EQ(UnionsAsCalls(GetParam().expression, "u"), GetParam().rewritten);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnionsAsCallsTest,
    ::testing::Values(
        RewriteCase{"TwoPaths", "//a|//b", "u(//a,//b)"},
        RewriteCase{"ThreeOperandsOneCall", "//e[1]|//e|//e", "u(//e[1],//e,//e)"},
        RewriteCase{"InAPredicate", "/r/*[self::a | self::b]", "/r/*[u(self::a , self::b)]"},
        RewriteCase{"UnderAMinus", "-a|b", "-u(a,b)"},
        RewriteCase{"OnEitherSideOfAnd", "a|b and c|d", "u(a,b) and u(c,d)"},
        RewriteCase{"AfterAMultiplication", "2*a|b", "2*u(a,b)"},
        RewriteCase{"ANameTestStar", "a|*", "u(a,*)"},
        RewriteCase{"AnElementNamedAnd", "a|and", "u(a,and)"},
        RewriteCase{"NestedAndFiltered", "(a|b)[1]|c", "u((u(a,b))[1],c)"},
        RewriteCase{"FunctionArguments", "concat(a|b, c|d)", "concat(u(a,b), u(c,d))"},
        RewriteCase{"PrefixedNamesAndAxes", "xml:a|child::b/@c", "u(xml:a,child::b/@c)"},
        RewriteCase{"ABarInALiteral", "a[. = 'x|y']", std::nullopt},
        RewriteCase{"NoUnion", "/r/e[. > 1 or . < 0]", std::nullopt},
        RewriteCase{"AnEmptyOperand", "a||b", std::nullopt},
        RewriteCase{"AnUnclosedLiteral", "a|'b", std::nullopt},
        RewriteCase{"UnbalancedBrackets", "(a|b", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace xmldom::detail
