// Location steps evaluated one context node at a time by a function of the
// adapter's own. libxml2 merges what each context node of a step gives by
// comparing every new node with every node merged before, on each axis that
// can give a node twice (ancestor, descendant, following, preceding, their
// -or-self and -sibling forms, parent, and the "//" inside a path), which
// no step count covers. An expression is rewritten so that from the first
// such step after a path that may give more than one node, the rest of the
// path becomes a call of the counted steps: "P/following::a[1]/b//c" becomes
// "F(P, 0, 1)", where step group 0 is "following::a[1]/b" and group 1
// "descendant-or-self::node()/c". The function evaluates each group through
// libxml2 for each node its input holds, merges their results by a hash of
// the nodes, and counts what it does into the evaluation's step count.
#ifndef TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSTEPS_H
#define TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSTEPS_H

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom::detail {

/// The names the rewritten expressions call the counted steps by: the
/// second where a predicate is the path alone, which libxml2 reads as a
/// boolean, its last step stopping at the first context node that gives a
/// node; so does the call, handing on what that one gave.
inline constexpr std::string_view kCountedStepsName = "tessmark-steps";
inline constexpr std::string_view kCountedAnyStepsName = "tessmark-steps-any";

/// An expression with its step groups written as calls of a function, and
/// the groups, each a relative location path, that the calls name by their
/// place here.
struct StepsRewrite {
    std::string expression;
    std::vector<std::string> groups;
};

/// `expression` with the steps that libxml2 would merge from many context
/// nodes written as calls of `function` (of `anyFunction` where the path is
/// a predicate's whole expression); none when it has none, when it
/// names the namespace axis (whose nodes libxml2 orders by how they were
/// merged), or when it does not read as libxml2 reads XPath.
std::optional<StepsRewrite> StepsAsCalls(std::string_view expression, std::string_view function,
                                         std::string_view anyFunction);

struct CompiledStepDeleter {
    void operator()(xmlXPathCompExprPtr compiled) const noexcept { xmlXPathFreeCompExpr(compiled); }
};
using CompiledStep = std::unique_ptr<xmlXPathCompExpr, CompiledStepDeleter>;

/// An expression as the adapter evaluates it with counted steps: itself and
/// the step groups its calls name, all compiled; unions written as calls of
/// the counted union where `countedUnions` says so.
struct CountedStepsPlan {
    CompiledStep expression;
    std::vector<CompiledStep> groups;
    bool countedUnions = false;
};

/// `expression` compiled with its steps counted, when it has steps to count
/// and every part compiles; none otherwise. Compiling reports nothing: the
/// expression as written decides the errors.
std::optional<CountedStepsPlan> CompileWithCountedSteps(xmlXPathContext& context,
                                                        std::string_view expression);

/// Makes `groups` the step groups that calls of the counted steps on this
/// thread name while it lives.
class CountedStepsScope {
public:
    explicit CountedStepsScope(const std::vector<CompiledStep>& groups) noexcept;
    ~CountedStepsScope();
    CountedStepsScope(const CountedStepsScope&) = delete;
    CountedStepsScope& operator=(const CountedStepsScope&) = delete;

private:
    const std::vector<CompiledStep>* previous;
};

/// The counted steps when `name` names one of their forms and a scope has
/// step groups; null otherwise.
xmlXPathFunction CountedStepsFunction(const xmlChar* name);

} // namespace xmldom::detail

#endif // TESSMARK_XMLDOM_LIBXML2_XMLDOMXPATHSTEPS_H
