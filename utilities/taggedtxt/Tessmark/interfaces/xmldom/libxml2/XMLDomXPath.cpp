// selectNodes for the DOM adapter: XPath 1.0 through one libxml2 XPath
// context per thread, set to the document and node of each call, with its own
// error handler and a bound on its steps, counted across the selections of a
// resolution when the caller hands in its budget; the thread also keeps its
// most recently compiled expressions. Nothing here is shared between threads, so a
// lookup takes no process-wide lock (making a context does: libxml2 seeds
// its hash tables under one).
// Only the "xml" prefix is bound, as the DOM binds no other until told to: a
// prefix from the document is an undeclared prefix in an expression.
#include "xmldom/libxml2/XMLDomTree.h"
#include "xmldom/libxml2/XMLDomXPathCounted.h"
#include "xmldom/libxml2/XMLDomXPathSimple.h"
#include "xmldom/libxml2/XMLDomXPathSteps.h"

#include <libxml/globals.h>
#include <libxml/hash.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace xmldom::detail {
namespace {

struct ContextDeleter {
    void operator()(xmlXPathContextPtr context) const noexcept { xmlXPathFreeContext(context); }
};
struct CompiledDeleter {
    void operator()(xmlXPathCompExprPtr compiled) const noexcept { xmlXPathFreeCompExpr(compiled); }
};

// libxml2's own texts for its XPath error codes; its per-context handler
// receives the code but no message.
const char* XPathMessage(int code) {
    static const char* const kMessages[] = {
        "Ok",
        "Number encoding",
        "Unfinished literal",
        "Start of literal",
        "Expected $ for variable reference",
        "Undefined variable",
        "Invalid predicate",
        "Invalid expression",
        "Missing closing curly brace",
        "Unregistered function",
        "Invalid operand",
        "Invalid type",
        "Invalid number of arguments",
        "Invalid context size",
        "Invalid context position",
        "Memory allocation error",
        "Syntax error",
        "Resource error",
        "Sub resource error",
        "Undefined namespace prefix",
        "Encoding error",
        "Char out of XML range",
        "Invalid or incomplete context",
        "Stack usage error",
        "Forbidden variable",
        "Operation limit exceeded",
        "Recursion limit exceeded",
    };
    int index = code - XML_XPATH_EXPRESSION_OK;
    if (index < 0 || index >= static_cast<int>(std::size(kMessages)))
        return "?? Unknown error ??";
    return kMessages[index];
}

// What one evaluation reports, and what its functions may call: the counted
// union only when the adapter wrote the calls itself.
struct XPathErrors {
    int firstCode = 0;
    bool outOfMemory = false;
    bool countedUnion = false;
};

void OnXPathError(void* userData, detail::XmlErrorArg error) {
    auto* errors = static_cast<XPathErrors*>(userData);
    if (errors == nullptr || error == nullptr || errors->firstCode != 0)
        return;
    errors->firstCode = error->code;
    errors->outOfMemory = error->code == XML_ERR_NO_MEMORY || error->code == XML_XPATH_MEMORY_ERROR;
}

[[noreturn]] void Raise(const XPathErrors& errors, int fallbackCode) {
    if (errors.outOfMemory)
        throw ComError(E_OUTOFMEMORY, "Memory allocation error");
    int code = errors.firstCode != 0 ? errors.firstCode : fallbackCode;
    throw ComError(E_FAIL, XPathMessage(code));
}

// An unknown function reports itself through the context's handler; libxml2
// would otherwise report it on its process-wide channel as well.
void UnknownFunction(xmlXPathParserContextPtr parser, int) {
    xmlXPathErr(parser, XPATH_UNKNOWN_FUNC_ERROR);
}

// libxml2's own functions that build string values are counted; the rest
// are libxml2's, and any other name is unknown.
xmlXPathFunction LookUpFunction(void* data, const xmlChar* name, const xmlChar* uri) {
    auto* context = static_cast<xmlXPathContextPtr>(data);
    if (uri == nullptr && name != nullptr) {
        const auto* errors = static_cast<const XPathErrors*>(context->userData);
        if (errors != nullptr && errors->countedUnion &&
            reinterpret_cast<const char*>(name) == kCountedUnionName)
            return CountedUnion;
        if (xmlXPathFunction counted = CountedCoreFunction(name))
            return counted;
        if (xmlXPathFunction steps = CountedStepsFunction(name))
            return steps;
    }
    if (xmlHashLookup2(context->funcHash, name, uri) != nullptr)
        return nullptr; // libxml2's own lookup finds it next
    return UnknownFunction;
}

bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The prefix of a prefixed function name or variable whose prefix is not
// bound. Compiling already rejects unbound prefixes of name tests; for these
// two libxml2 would report on its process-wide channel while evaluating.
std::optional<std::string> UnboundFunctionOrVariablePrefix(std::string_view expression) {
    std::size_t at = 0;
    const std::size_t size = expression.size();
    auto ch = [&](std::size_t i) {
        return i < size ? static_cast<unsigned char>(expression[i]) : 0;
    };
    while (at < size) {
        unsigned char c = ch(at);
        if (c == '"' || c == '\'') {
            std::size_t close = expression.find(static_cast<char>(c), at + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            at = close + 1;
            continue;
        }
        if (!IsNameStart(c)) {
            ++at;
            continue;
        }
        bool variable = at > 0 && ch(at - 1) == '$';
        std::size_t start = at;
        while (IsNameChar(ch(at)))
            ++at;
        if (ch(at) != ':' || ch(at + 1) == ':')
            continue;
        std::string_view prefix = expression.substr(start, at - start);
        std::size_t after = at + 1;
        while (IsNameChar(ch(after)))
            ++after;
        while (IsXmlSpace(ch(after)))
            ++after;
        bool function = ch(after) == '(';
        if ((variable || function) && prefix != "xml")
            return std::string(prefix);
        at = after;
    }
    return std::nullopt;
}

// Whether the expression names the namespace axis ("namespace::"), which
// has no abbreviation. A name that merely reads "namespace" does not count.
bool NamesNamespaceAxis(std::string_view expression) {
    constexpr std::string_view kAxis = "namespace";
    std::size_t at = 0;
    const std::size_t size = expression.size();
    while (at < size) {
        unsigned char c = static_cast<unsigned char>(expression[at]);
        if (c == '"' || c == '\'') {
            std::size_t close = expression.find(static_cast<char>(c), at + 1);
            if (close == std::string_view::npos)
                return false;
            at = close + 1;
            continue;
        }
        if (!IsNameStart(c)) {
            ++at;
            continue;
        }
        std::size_t start = at;
        while (at < size && IsNameChar(static_cast<unsigned char>(expression[at])))
            ++at;
        if (expression.substr(start, at - start) != kAxis)
            continue;
        std::size_t after = at;
        while (after < size && IsXmlSpace(static_cast<unsigned char>(expression[after])))
            ++after;
        if (expression.substr(after, 2) == "::")
            return true;
    }
    return false;
}

// A selection that takes more steps than this ends as an error instead of
// running for minutes. libxml2 counts a step per operation it evaluates and
// per node an axis visits, the adapter the nodes its unions merge, the
// string values its functions build (XMLDomXPathCounted.cpp) and the context
// nodes and merged nodes of its counted steps (XMLDomXPathSteps.cpp). A lookup that
// visits every node of a record of some megabytes a few times takes a few
// million; a runaway selection meets the bound in a quarter of a second or
// less (the dearest steps, comparing node-sets, take some 25 ns).
constexpr unsigned long kMaxSteps = 10'000'000;

// The namespace axis makes a copy of every namespace in scope of every
// element it visits, and finding them costs more the more are in scope: a
// step there costs about a microsecond and a hundred bytes where the
// declarations nest, against nanoseconds elsewhere. A selection that names
// the axis gets this smaller bound, which keeps such a result to some tens
// of megabytes and still lets it visit a hundred thousand elements.
constexpr unsigned long kMaxNamespaceAxisSteps = 250'000;

[[maybe_unused]] unsigned long StepBound(std::string_view expression) {
    return NamesNamespaceAxis(expression) ? kMaxNamespaceAxisSteps : kMaxSteps;
}

void BoundSteps([[maybe_unused]] xmlXPathContext& context, [[maybe_unused]] unsigned long bound) {
#if LIBXML_VERSION >= 20911 // libxml2 counts steps since 2.9.11
    context.opLimit = bound;
    context.opCount = 0;
#endif
}

// An expression compiled once and kept for the thread's later calls, with
// what its text alone decides: its bound, whether its unions were written as
// calls of the counted union, the step groups its calls of the counted steps
// name, and, for a simple path, the path the adapter walks itself instead of
// evaluating the compilation.
struct CompiledExpression {
    std::string text;
    std::unique_ptr<xmlXPathCompExpr, CompiledDeleter> compiled;
    unsigned long stepBound = kMaxSteps;
    bool countedUnions = false;
    std::vector<CompiledStep> stepGroups;
    std::optional<SimplePath> simplePath;
};

// The thread's XPath state: one context, reused for every document, and its
// most recently used compiled expressions, most recent first. Compiling
// depends on the expression and the bound prefixes only (the context's
// document plays no part), so a compiled expression serves every document.
class ThreadXPath {
public:
    /// Expressions kept, and the longest text kept; a longer one is compiled
    /// for its call only.
    static constexpr std::size_t kMaxKept = 64;
    static constexpr std::size_t kMaxKeptLength = 4096;

    ThreadXPath() = default;
    ThreadXPath(const ThreadXPath&) = delete;
    ThreadXPath& operator=(const ThreadXPath&) = delete;

    /// The thread's context, set for a call on `node` of `doc` reporting into
    /// `errors`; what an earlier call left behind is cleared.
    xmlXPathContext& ContextFor(xmlDocPtr doc, xmlNode* node, XPathErrors& errors) {
        if (!context) {
            context.reset(xmlXPathNewContext(nullptr));
            if (!context)
                throw std::bad_alloc();
            context->flags = XML_XPATH_CHECKNS;
            xmlXPathRegisterFuncLookup(context.get(), LookUpFunction, context.get());
            // Objects an evaluation drops are kept for the next instead of
            // freed (libxml2's default sizes); the result handed out is
            // still the caller's to free.
            if (xmlXPathContextSetCache(context.get(), 1, -1, 0) != 0)
                throw std::bad_alloc();
        }
        xmlXPathContext& xpath = *context;
        xpath.doc = doc;
        xpath.node = node;
        xpath.contextSize = -1;
        xpath.proximityPosition = -1;
        xpath.here = nullptr;
        xpath.origin = nullptr;
        xpath.function = nullptr;
        xpath.functionURI = nullptr;
#if LIBXML_VERSION >= 20911
        xpath.depth = 0;
#endif
        // A namespace-axis walk that a bound cut short leaves its list behind.
        xmlFree(xpath.tmpNsList);
        xpath.tmpNsList = nullptr;
        xpath.tmpNsNr = 0;
        xmlResetError(&xpath.lastError);
        xpath.error = OnXPathError;
        xpath.userData = &errors;
        return xpath;
    }

    /// The kept compilation of `text`, moved to the front; null when none.
    const CompiledExpression* Find(std::string_view text) {
        auto found = std::find_if(kept.begin(), kept.end(),
                                  [&](const auto& entry) { return entry->text == text; });
        if (found == kept.end())
            return nullptr;
        if (found != kept.begin()) {
            std::unique_ptr<CompiledExpression> hit = std::move(*found);
            std::move_backward(kept.begin(), found, found + 1);
            kept.front() = std::move(hit);
        }
        return kept.front().get();
    }

    /// Keeps `entry` at the front, the least recently used giving way once
    /// the bound is reached; hands back where it now lives.
    const CompiledExpression& Keep(CompiledExpression entry) {
        auto owned = std::make_unique<CompiledExpression>(std::move(entry));
        if (kept.size() >= kMaxKept)
            kept.pop_back();
        kept.insert(kept.begin(), std::move(owned));
        return *kept.front();
    }

private:
    std::unique_ptr<xmlXPathContext, ContextDeleter> context;
    // Each entry in a block of its own, so that moving one to the front
    // moves pointers, not the entries.
    std::vector<std::unique_ptr<CompiledExpression>> kept;
};

thread_local ThreadXPath threadXPath;

// Compiles `expression` with the thread's context, raising what the DOM
// raises for an expression it rejects.
CompiledExpression Compile(xmlXPathContext& xpath, XPathErrors& errors,
                           std::string_view expression) {
    CompiledExpression entry;
    entry.text.assign(expression);
    entry.compiled.reset(
        xmlXPathCtxtCompile(&xpath, reinterpret_cast<const xmlChar*>(entry.text.c_str())));
    if (!entry.compiled || errors.firstCode != 0)
        Raise(errors, XML_XPATH_EXPR_ERROR);
    if (UnboundFunctionOrVariablePrefix(entry.text))
        throw ComError(E_FAIL, XPathMessage(XML_XPATH_UNDEF_PREFIX_ERROR));
    entry.stepBound = StepBound(entry.text);
    entry.simplePath = SimplePath::Read(entry.text);
    // The expression as written decides the errors; what runs is the same
    // expression with its merging steps and its unions counted. A text that
    // names the counted union itself is left as it is, and the name stays
    // unknown to it.
    if (std::optional<CountedStepsPlan> plan = CompileWithCountedSteps(xpath, entry.text)) {
        entry.compiled.reset(plan->expression.release());
        entry.countedUnions = plan->countedUnions;
        entry.stepGroups = std::move(plan->groups);
        return entry;
    }
    if (entry.text.find(kCountedUnionName) == std::string::npos) {
        if (std::optional<std::string> counted = UnionsAsCalls(entry.text, kCountedUnionName)) {
            XPathErrors quiet;
            xpath.userData = &quiet;
            std::unique_ptr<xmlXPathCompExpr, CompiledDeleter> rewritten(
                xmlXPathCtxtCompile(&xpath, reinterpret_cast<const xmlChar*>(counted->c_str())));
            xpath.userData = &errors;
            if (rewritten && quiet.firstCode == 0) {
                entry.compiled = std::move(rewritten);
                entry.countedUnions = true;
            }
        }
    }
    return entry;
}

// Namespace nodes in a result are copies that die with it; the declaration
// they stand for lives in the tree (the "xml" one in the document).
std::optional<NodeRef> TreeNamespace(DocTree& tree, const xmlNs* copy) {
    auto* owner = reinterpret_cast<xmlNode*>(copy->next);
    if (owner == nullptr || owner->type != XML_ELEMENT_NODE)
        return std::nullopt;
    xmlNs* declaration = xmlSearchNs(tree.doc, owner, copy->prefix);
    if (declaration == nullptr)
        return std::nullopt;
    return NodeRef{declaration, true};
}

// What a selection raises when the budget of its caller is spent.
[[noreturn]] void RaiseBudgetSpent(XPathBudget& budget) {
    budget.Exhaust();
    throw ComError(E_OUTOFMEMORY, "XPath work budget exceeded");
}

// libxml2's code for a selection that met its bound, raised for a walked
// path as well (also where libxml2 is older than 2.9.11 and counts nothing).
constexpr int kStepLimitCode = XML_XPATH_EXPRESSION_OK + 25;
#if LIBXML_VERSION >= 20911
static_assert(kStepLimitCode == static_cast<int>(XML_XPATH_EXPRESSION_OK) +
                                    static_cast<int>(XPATH_OP_LIMIT_EXCEEDED));
#endif

// What a simple path selects in `doc`, walked within `bound` units and
// charged to the budget as an evaluation's steps are, meeting the bound
// raising as meeting it in libxml2 does.
std::vector<NodeRef> WalkSimplePath(const SimplePath& path, const xmlDoc* doc, XPathBudget* budget,
                                    std::uint64_t bound, bool budgetBinds) {
    std::vector<NodeRef> nodes;
    const SimplePath::Walk walk = path.Select(doc, bound, nodes);
    if (budget != nullptr) {
        budget->Spend(walk.units);
        if (budgetBinds && walk.metBound)
            RaiseBudgetSpent(*budget);
    }
    if (walk.metBound)
        throw ComError(E_FAIL, XPathMessage(kStepLimitCode));
    return nodes;
}

unsigned long StepsTaken([[maybe_unused]] const xmlXPathContext& context) {
#if LIBXML_VERSION >= 20911
    return context.opCount;
#else
    return 0;
#endif
}

bool MetStepBound([[maybe_unused]] const XPathErrors& errors) {
#if LIBXML_VERSION >= 20911
    return errors.firstCode - XML_XPATH_EXPRESSION_OK == XPATH_OP_LIMIT_EXCEEDED;
#else
    return false;
#endif
}

// libxml2 2.9 evaluates a path with no '[', '(' or '@' by a streaming
// matcher of its own. Meeting the step bound there, it writes to the
// thread's generic error channel (the host's standard error) and leaves no
// result and no error: the bound met is noted here as the other evaluations
// report it, and the channel is quiet while an expression runs.
class QuietGenericErrors {
public:
    QuietGenericErrors() : function_(xmlGenericError), context_(xmlGenericErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &Ignore);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(context_, function_); }
    QuietGenericErrors(const QuietGenericErrors&) = delete;
    QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

private:
    static void Ignore(void*, const char*, ...) {}

    xmlGenericErrorFunc function_;
    void* context_;
};

void NoteStreamedStepBound([[maybe_unused]] const xmlXPathContext& xpath,
                           [[maybe_unused]] XPathErrors& errors) {
#if LIBXML_VERSION >= 20911
    if (errors.firstCode == 0 && xpath.opLimit != 0 && xpath.opCount >= xpath.opLimit)
        errors.firstCode =
            static_cast<int>(XML_XPATH_EXPRESSION_OK) + static_cast<int>(XPATH_OP_LIMIT_EXCEEDED);
#endif
}

} // namespace

std::vector<NodeRef> SelectNodes(DocTree& tree, NodeRef context, std::string_view expression,
                                 XPathBudget* budget) {
    if (budget != nullptr && (budget->Exhausted() || budget->Left() == 0))
        RaiseBudgetSpent(*budget);
    if (context.namespaceDecl)
        throw ComError(E_FAIL, "Invalid or incomplete context");
    // libxml2 reads the expression up to its terminator.
    if (expression.find('\0') != std::string_view::npos)
        throw ComError(E_FAIL, XPathMessage(XML_XPATH_EXPR_ERROR));

    XPathErrors errors;
    xmlXPathContext& xpath =
        threadXPath.ContextFor(tree.doc, static_cast<xmlNode*>(context.ptr), errors);
    // Whatever happens, the context is left pointing at nothing of this tree.
    struct Detach {
        xmlXPathContext& xpath;
        ~Detach() {
            xpath.doc = nullptr;
            xpath.node = nullptr;
            xpath.userData = nullptr;
        }
    } detach{xpath};

    const CompiledExpression* compiled = threadXPath.Find(expression);
    std::unique_ptr<CompiledExpression> once;
    if (compiled == nullptr) {
        CompiledExpression entry = Compile(xpath, errors, expression);
        if (expression.size() <= ThreadXPath::kMaxKeptLength) {
            compiled = &threadXPath.Keep(std::move(entry));
        } else {
            once = std::make_unique<CompiledExpression>(std::move(entry));
            compiled = once.get();
        }
    }

    // The selection's own bound holds unless what the budget has left is
    // less: then meeting it means the budget is spent.
    const bool budgetBinds = budget != nullptr && budget->Left() < compiled->stepBound;
    if (compiled->simplePath)
        return WalkSimplePath(*compiled->simplePath, tree.doc, budget,
                              budgetBinds ? budget->Left() : compiled->stepBound, budgetBinds);
    BoundSteps(xpath,
               budgetBinds ? static_cast<unsigned long>(budget->Left()) : compiled->stepBound);
    errors.countedUnion = compiled->countedUnions;
    std::unique_ptr<xmlXPathObject, ObjectDeleter> result;
    {
        const CountedStepsScope steps(compiled->stepGroups);
        const QuietGenericErrors quiet;
        result.reset(xmlXPathCompiledEval(compiled->compiled.get(), &xpath));
    }
    if (!result)
        NoteStreamedStepBound(xpath, errors);
    if (budget != nullptr) {
        budget->Spend(StepsTaken(xpath));
        if (budgetBinds && MetStepBound(errors))
            RaiseBudgetSpent(*budget);
    }
    if (!result || errors.firstCode != 0)
        Raise(errors, XML_XPATH_EXPR_ERROR);
    if (result->type != XPATH_NODESET)
        throw ComError(E_FAIL, XPathMessage(XML_XPATH_INVALID_TYPE));

    std::vector<NodeRef> nodes;
    xmlNodeSetPtr set = result->nodesetval;
    if (set == nullptr || set->nodeNr == 0)
        return nodes;
    xmlXPathNodeSetSort(set);
    nodes.reserve(static_cast<std::size_t>(set->nodeNr));
    for (int i = 0; i < set->nodeNr; ++i) {
        xmlNode* node = set->nodeTab[i];
        if (node->type == XML_NAMESPACE_DECL) {
            if (auto declaration = TreeNamespace(tree, reinterpret_cast<xmlNs*>(node)))
                nodes.push_back(*declaration);
        } else if (IsExposed(node->type)) {
            nodes.push_back(NodeRef{node, false});
        }
    }
    return nodes;
}

} // namespace xmldom::detail
