// The counted steps: each step group of a rewritten expression evaluated by
// libxml2 from one context node at a time, on the evaluation's own context,
// so that the group's predicates see their positions as the step gives them
// to each context node, and its own steps are counted as before. What the
// context nodes give is merged by a hash of the nodes, each node once,
// counted a few units a node and more a context node.
//
// The merged nodes are handed on in the order they were merged: what takes
// them sorts them (the expression that a path ends sorts its node-set) or
// reads them as a set (a predicate, count()). An expression naming the
// namespace axis is not rewritten, so no namespace node, which libxml2
// orders by how it was merged, ever passes here.
#include "xmldom/libxml2/XMLDomXPathSteps.h"

#include "xmldom/libxml2/XMLDomDiagnostics.h"
#include "xmldom/libxml2/XMLDomXPathCounted.h"

#include <libxml/pattern.h>
#include <libxml/xmlversion.h>

#include <cmath>
#include <cstdint>
#include <new>
#include <string>

namespace xmldom::detail {
namespace {

// What evaluating a group from one context node costs besides the steps
// libxml2 counts: setting up its evaluation and taking its result apart
// take about what this many steps do (some 0.6 µs over a tree of a million
// nodes, where a step takes 30 to 40 ns).
constexpr std::uint64_t kUnitsPerContextNode = 16;
// Each node an evaluation gives is added to its node-set, sorted with the
// others there and looked up among those merged: about two steps more than
// the one libxml2 counts for visiting it.
constexpr std::uint64_t kUnitsPerNodeMerged = 2;

thread_local const std::vector<CompiledStep>* groupsInScope = nullptr;

// The context as the evaluation that called the counted steps left it, put
// back when they return.
class KeptContext {
public:
    explicit KeptContext(xmlXPathContext& context)
        : context(context), node(context.node), size(context.contextSize),
          position(context.proximityPosition) {}
    ~KeptContext() {
        context.node = node;
        context.contextSize = size;
        context.proximityPosition = position;
    }
    KeptContext(const KeptContext&) = delete;
    KeptContext& operator=(const KeptContext&) = delete;

private:
    xmlXPathContext& context;
    xmlNodePtr node;
    int size;
    int position;
};

// The error that a nested evaluation stopped with: libxml2 keeps it as the
// context's last error (a failed allocation under a code of its own).
int NestedError(const xmlXPathContext& context) {
    const int code = context.lastError.code - XML_XPATH_EXPRESSION_OK;
    return code > XPATH_EXPRESSION_OK ? code : XPATH_MEMORY_ERROR;
}

// Empties `set` of nodes that are the tree's, so that freeing it does not
// read each of them, as libxml2 does to free namespace nodes with their set:
// no namespace node reaches the counted steps (see above).
void Disown(xmlNodeSet& set) {
    set.nodeNr = 0;
}

// Evaluates `group` from each node of `from`, adding each node the
// evaluations give to `into` once; false once an evaluation failed or the
// count met its bound, the error raised in `parser`.
bool EvaluateFromEach(xmlXPathParserContextPtr parser, xmlXPathCompExprPtr group,
                      const xmlNodeSet& from, xmlNodeSet& into, NodeHashSet& seen,
                      bool firstFound) {
    xmlXPathContext& context = *parser->context;
    for (int i = 0; i < from.nodeNr; ++i) {
        if (!CountWork(parser, kUnitsPerContextNode))
            return false;
        context.node = from.nodeTab[i];
#if LIBXML_VERSION >= 20911
        // libxml2 starts each evaluation's depth afresh; the caller's goes on
        // after it.
        const int depth = context.depth;
#endif
        Object result(xmlXPathCompiledEval(group, &context));
#if LIBXML_VERSION >= 20911
        context.depth = depth;
#endif
        if (!result) {
            xmlXPathErr(parser, NestedError(context));
            return false;
        }
        if (result->type != XPATH_NODESET) {
            xmlXPathErr(parser, XPATH_INVALID_TYPE);
            return false;
        }
        xmlNodeSet* set = result->nodesetval;
        if (set == nullptr || set->nodeNr == 0)
            continue;
        if (!CountWork(parser, kUnitsPerNodeMerged * static_cast<std::uint64_t>(set->nodeNr)))
            return false;
        bool namespaces = false;
        for (int n = 0; n < set->nodeNr; ++n) {
            xmlNodePtr node = set->nodeTab[n];
            if (!seen.Insert(node))
                continue;
            namespaces = namespaces || node->type == XML_NAMESPACE_DECL;
            if (xmlXPathNodeSetAddUnique(&into, node) < 0)
                throw std::bad_alloc();
        }
        if (!namespaces)
            Disown(*set);
        if (firstFound)
            break;
    }
    return true;
}

// The step group a number argument names; null for any other argument.
xmlXPathCompExprPtr GroupNamed(const std::vector<CompiledStep>& groups,
                               const xmlXPathObject* argument) {
    if (argument == nullptr || argument->type != XPATH_NUMBER)
        return nullptr;
    const double index = argument->floatval;
    if (!(index >= 0) || index >= static_cast<double>(groups.size()) || std::floor(index) != index)
        return nullptr;
    return groups[static_cast<std::size_t>(index)].get();
}

// The function: its first argument the node-set the path so far gives, then
// the numbers of the groups to evaluate in turn; `anyNode` when what it
// gives is read as a boolean.
void EvaluateSteps(xmlXPathParserContextPtr parser, int argumentCount, bool anyNode) {
    const std::vector<CompiledStep>* groups = groupsInScope;
    if (groups == nullptr || argumentCount < 2 || parser->valueNr < argumentCount) {
        xmlXPathErr(parser, XPATH_INVALID_ARITY);
        return;
    }
    try {
        std::vector<xmlXPathCompExprPtr> chain(static_cast<std::size_t>(argumentCount - 1));
        for (auto group = chain.rbegin(); group != chain.rend(); ++group) {
            Object number(valuePop(parser));
            *group = GroupNamed(*groups, number.get());
            if (*group == nullptr) {
                xmlXPathErr(parser, XPATH_INVALID_OPERAND);
                return;
            }
        }
        // What a step checks of the node-set it starts from.
        Object start(valuePop(parser));
        if (!start || start->type != XPATH_NODESET) {
            xmlXPathErr(parser, XPATH_INVALID_TYPE);
            return;
        }
        NodeSet merged;
        const xmlNodeSet* from = start->nodesetval;
        {
            const KeptContext kept(*parser->context);
            for (std::size_t i = 0; i < chain.size(); ++i) {
                NodeSet into(xmlXPathNodeSetCreate(nullptr));
                if (!into)
                    throw std::bad_alloc();
                NodeHashSet seen;
                const bool last = i + 1 == chain.size();
                if (from != nullptr &&
                    !EvaluateFromEach(parser, chain[i], *from, *into, seen, anyNode && last))
                    return;
                if (merged)
                    Disown(*merged);
                merged = std::move(into);
                from = merged.get();
            }
        }
        if (start->nodesetval != nullptr)
            Disown(*start->nodesetval);
        PushNodeSet(parser, std::move(merged));
    } catch (const std::bad_alloc&) {
        xmlXPathErr(parser, XPATH_MEMORY_ERROR);
    }
}

void CountedSteps(xmlXPathParserContextPtr parser, int argumentCount) {
    EvaluateSteps(parser, argumentCount, false);
}

void CountedAnySteps(xmlXPathParserContextPtr parser, int argumentCount) {
    EvaluateSteps(parser, argumentCount, true);
}

// Whether libxml2 evaluates `expression` as a streamed pattern, which visits
// the tree once and merges nothing: it tries one for a text without
// brackets, parentheses, attributes or (with no namespaces bound) colons.
bool Streams(const xmlXPathContext& context, const std::string& expression) {
#ifdef LIBXML_PATTERN_ENABLED
    if (expression.find_first_of("[(@") != std::string::npos)
        return false;
    if (context.nsNr != 0)
        return true; // libxml2 would compile with the bound prefixes; not rewritten
    if (expression.find(':') != std::string::npos)
        return false;
    xmlPatternPtr pattern = xmlPatterncompile(reinterpret_cast<const xmlChar*>(expression.c_str()),
                                              context.dict, XML_PATTERN_XPATH, nullptr);
    const bool streams = pattern != nullptr && xmlPatternStreamable(pattern) == 1;
    xmlFreePattern(pattern);
    return streams;
#else
    (void)context;
    (void)expression;
    return false;
#endif
}

// Compiles with the context's error handler set aside: a part that does
// not compile only means that the expression is evaluated as written.
class QuietCompiler {
public:
    explicit QuietCompiler(xmlXPathContext& context)
        : context(context), handler(context.error), userData(context.userData) {
        context.error = Record;
        context.userData = &failed;
    }
    ~QuietCompiler() {
        context.error = handler;
        context.userData = userData;
    }
    QuietCompiler(const QuietCompiler&) = delete;
    QuietCompiler& operator=(const QuietCompiler&) = delete;

    /// `text` compiled with its unions counted; null when it does not
    /// compile. Sets `countedUnions` when it had unions to count.
    CompiledStep Compile(const std::string& text, bool& countedUnions) {
        std::optional<std::string> counted = UnionsAsCalls(text, kCountedUnionName);
        failed = false;
        CompiledStep compiled(xmlXPathCtxtCompile(
            &context, reinterpret_cast<const xmlChar*>((counted ? *counted : text).c_str())));
        if (failed)
            compiled.reset();
        if (compiled && counted)
            countedUnions = true;
        return compiled;
    }

private:
    static void Record(void* userData, XmlErrorArg) { *static_cast<bool*>(userData) = true; }

    xmlXPathContext& context;
    xmlStructuredErrorFunc handler;
    void* userData;
    bool failed = false;
};

} // namespace

std::optional<CountedStepsPlan> CompileWithCountedSteps(xmlXPathContext& context,
                                                        std::string_view expression) {
    // A text that names the adapter's functions itself is left as it is,
    // and the names stay unknown to it.
    if (expression.find(kCountedStepsName) != std::string_view::npos ||
        expression.find(kCountedUnionName) != std::string_view::npos)
        return std::nullopt;
    const std::string text(expression);
    if (Streams(context, text))
        return std::nullopt;
    std::optional<StepsRewrite> rewrite =
        StepsAsCalls(text, kCountedStepsName, kCountedAnyStepsName);
    if (!rewrite)
        return std::nullopt;
    CountedStepsPlan plan;
    QuietCompiler compiler(context);
    plan.expression = compiler.Compile(rewrite->expression, plan.countedUnions);
    if (!plan.expression)
        return std::nullopt;
    for (const std::string& group : rewrite->groups) {
        plan.groups.push_back(compiler.Compile(group, plan.countedUnions));
        if (!plan.groups.back())
            return std::nullopt;
    }
    return plan;
}

CountedStepsScope::CountedStepsScope(const std::vector<CompiledStep>& groups) noexcept
    : previous(groupsInScope) {
    groupsInScope = groups.empty() ? nullptr : &groups;
}

CountedStepsScope::~CountedStepsScope() {
    groupsInScope = previous;
}

xmlXPathFunction CountedStepsFunction(const xmlChar* name) {
    if (groupsInScope == nullptr || name == nullptr)
        return nullptr;
    const std::string_view called = reinterpret_cast<const char*>(name);
    if (called == kCountedStepsName)
        return CountedSteps;
    if (called == kCountedAnyStepsName)
        return CountedAnySteps;
    return nullptr;
}

} // namespace xmldom::detail
