// The adapter's counted XPath work: the union and the string values of
// node-set arguments, each counted into the evaluation's step count so that
// the bound on a selection, and the budget of the resolution it serves, hold
// for them as for libxml2's own steps.
#include "xmldom/libxml2/XMLDomXPathCounted.h"

#include <libxml/xmlversion.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace xmldom::detail {
namespace {

// Text of this many bytes counts as one unit, and a node that building a
// string value visits as two: reading them costs about what a step does.
constexpr std::uint64_t kBytesPerUnit = 16;
constexpr std::uint64_t kUnitsPerNode = 2;

// The units that building `node`'s string value takes: kUnitsPerNode a node
// visited, one for each kBytesPerUnit bytes of text. Counting stops past
// `bound`.
std::uint64_t StringValueCost(const xmlNode* node, std::uint64_t bound) {
    auto textCost = [](const xmlChar* content) -> std::uint64_t {
        return content == nullptr
                   ? 0
                   : std::strlen(reinterpret_cast<const char*>(content)) / kBytesPerUnit;
    };
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
    case XML_ATTRIBUTE_NODE:
        break;
    case XML_NAMESPACE_DECL:
        return kUnitsPerNode + textCost(reinterpret_cast<const xmlNs*>(node)->href);
    default:
        return kUnitsPerNode + textCost(node->content);
    }
    std::uint64_t cost = kUnitsPerNode;
    const xmlNode* cur = node->children;
    while (cur != nullptr && cost <= bound) {
        cost += kUnitsPerNode;
        if (cur->type == XML_TEXT_NODE || cur->type == XML_CDATA_SECTION_NODE)
            cost += textCost(cur->content);
        // An entity reference's children are its declaration's: its text was
        // substituted at the parse, so it is not walked.
        if (cur->children != nullptr && cur->type != XML_ENTITY_REF_NODE) {
            cur = cur->children;
            continue;
        }
        while (cur != node && cur->next == nullptr)
            cur = cur->parent;
        if (cur == node)
            break;
        cur = cur->next;
    }
    return cost;
}

std::uint64_t WorkLeft(xmlXPathParserContextPtr parser) {
#if LIBXML_VERSION >= 20911
    const xmlXPathContext& context = *parser->context;
    if (context.opLimit != 0)
        return context.opLimit - context.opCount;
#endif
    (void)parser;
    return UINT64_MAX;
}

bool CountStringValue(xmlXPathParserContextPtr parser, const xmlNode* node) {
    return CountWork(parser, StringValueCost(node, WorkLeft(parser)));
}

// What a function builds from its node-set arguments: the string value of
// each one's first node in document order, or of each node of it.
enum class StringValues { OfFirstNode, OfEveryNode };

bool CountArguments(xmlXPathParserContextPtr parser, int argumentCount, StringValues built) {
    if (argumentCount == 0)
        return parser->context->node == nullptr || CountStringValue(parser, parser->context->node);
    if (argumentCount < 0 || parser->valueNr < argumentCount)
        return true; // libxml2's function reports the arity
    for (int i = parser->valueNr - argumentCount; i < parser->valueNr; ++i) {
        const xmlXPathObject* argument = parser->valueTab[i];
        if (argument == nullptr || argument->type != XPATH_NODESET ||
            argument->nodesetval == nullptr || argument->nodesetval->nodeNr == 0)
            continue;
        xmlNodeSetPtr set = argument->nodesetval;
        if (built == StringValues::OfEveryNode) {
            for (int n = 0; n < set->nodeNr; ++n) {
                if (!CountStringValue(parser, set->nodeTab[n]))
                    return false;
            }
            continue;
        }
        // libxml2 takes the first node in document order; it sorts the set
        // for that itself, so sorting it here changes nothing it reads.
        xmlXPathNodeSetSort(set);
        if (!CountStringValue(parser, set->nodeTab[0]))
            return false;
    }
    return true;
}

template <xmlXPathFunction Core, StringValues built>
void Counted(xmlXPathParserContextPtr parser, int argumentCount) {
    if (CountArguments(parser, argumentCount, built))
        Core(parser, argumentCount);
}

struct CoreFunction {
    const char* name;
    xmlXPathFunction counted;
};

constexpr StringValues kFirst = StringValues::OfFirstNode;
constexpr StringValues kEvery = StringValues::OfEveryNode;

const CoreFunction kCoreFunctions[] = {
    {"string", Counted<xmlXPathStringFunction, kFirst>},
    {"concat", Counted<xmlXPathConcatFunction, kFirst>},
    {"contains", Counted<xmlXPathContainsFunction, kFirst>},
    {"starts-with", Counted<xmlXPathStartsWithFunction, kFirst>},
    {"substring", Counted<xmlXPathSubstringFunction, kFirst>},
    {"substring-before", Counted<xmlXPathSubstringBeforeFunction, kFirst>},
    {"substring-after", Counted<xmlXPathSubstringAfterFunction, kFirst>},
    {"string-length", Counted<xmlXPathStringLengthFunction, kFirst>},
    {"normalize-space", Counted<xmlXPathNormalizeFunction, kFirst>},
    {"translate", Counted<xmlXPathTranslateFunction, kFirst>},
    {"lang", Counted<xmlXPathLangFunction, kFirst>},
    {"number", Counted<xmlXPathNumberFunction, kFirst>},
    {"floor", Counted<xmlXPathFloorFunction, kFirst>},
    {"ceiling", Counted<xmlXPathCeilingFunction, kFirst>},
    {"round", Counted<xmlXPathRoundFunction, kFirst>},
    {"sum", Counted<xmlXPathSumFunction, kEvery>},
    {"id", Counted<xmlXPathIdFunction, kEvery>},
};

// The key a node is merged under: libxml2 copies namespace nodes into each
// result, so two copies of one declaration on one element are one node.
std::string NamespaceKey(const xmlNs* ns) {
    std::string key(reinterpret_cast<const char*>(&ns->next), sizeof ns->next);
    if (ns->prefix != nullptr)
        key.append(reinterpret_cast<const char*>(ns->prefix));
    return key;
}

} // namespace

bool CountWork(xmlXPathParserContextPtr parser, std::uint64_t units) {
#if LIBXML_VERSION >= 20911
    xmlXPathContext& context = *parser->context;
    if (context.opLimit == 0)
        return true;
    if (units > context.opLimit - context.opCount) {
        context.opCount = context.opLimit;
        xmlXPathErr(parser, XPATH_OP_LIMIT_EXCEEDED);
        return false;
    }
    context.opCount += static_cast<unsigned long>(units);
#else
    (void)parser;
    (void)units;
#endif
    return true;
}

void PushNodeSet(xmlXPathParserContextPtr parser, NodeSet set) {
    xmlXPathObjectPtr result = xmlXPathWrapNodeSet(set.get());
    if (result == nullptr)
        throw std::bad_alloc();
    set.release();
    if (valuePush(parser, result) < 0)
        xmlXPathFreeObject(result);
}

void CountedUnion(xmlXPathParserContextPtr parser, int argumentCount) {
    if (argumentCount < 1 || parser->valueNr < argumentCount) {
        xmlXPathErr(parser, XPATH_INVALID_ARITY);
        return;
    }
    try {
        std::vector<Object> operands;
        operands.reserve(static_cast<std::size_t>(argumentCount));
        for (int i = 0; i < argumentCount; ++i)
            operands.emplace_back(valuePop(parser));
        std::uint64_t nodes = 0;
        for (const Object& operand : operands) {
            if (!operand || operand->type != XPATH_NODESET) {
                xmlXPathErr(parser, XPATH_INVALID_TYPE);
                return;
            }
            if (operand->nodesetval != nullptr)
                nodes += static_cast<std::uint64_t>(operand->nodesetval->nodeNr);
        }
        if (!CountWork(parser, nodes))
            return;
        NodeSet merged(xmlXPathNodeSetCreate(nullptr));
        if (!merged)
            throw std::bad_alloc();
        NodeHashSet seen(static_cast<std::size_t>(nodes));
        std::unordered_set<std::string> seenNamespaces;
        // Popped last operand first; merged first operand first.
        for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) {
            const xmlNodeSet* set = (*operand)->nodesetval;
            for (int i = 0; set != nullptr && i < set->nodeNr; ++i) {
                xmlNode* node = set->nodeTab[i];
                const bool fresh =
                    node->type == XML_NAMESPACE_DECL
                        ? seenNamespaces.insert(NamespaceKey(reinterpret_cast<xmlNs*>(node))).second
                        : seen.Insert(node);
                if (fresh && xmlXPathNodeSetAddUnique(merged.get(), node) < 0)
                    throw std::bad_alloc();
            }
        }
        xmlXPathNodeSetSort(merged.get());
        PushNodeSet(parser, std::move(merged));
    } catch (const std::bad_alloc&) {
        xmlXPathErr(parser, XPATH_MEMORY_ERROR);
    }
}

xmlXPathFunction CountedCoreFunction(const xmlChar* name) {
    if (name == nullptr)
        return nullptr;
    for (const CoreFunction& function : kCoreFunctions) {
        if (std::strcmp(function.name, reinterpret_cast<const char*>(name)) == 0)
            return function.counted;
    }
    return nullptr;
}

} // namespace xmldom::detail
