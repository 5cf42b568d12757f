// Parsing for the DOM adapter: libxml2 with a private parser context whose
// settings are pinned here, so that neither the host's use of libxml2 nor its
// per-thread defaults change what the module sees, and the other way round.
#include "xmldom/libxml2/XMLDomPlainParse.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace xmldom::detail {
namespace {

// The encoding declaration is ignored (the text is already Unicode) and
// nothing is fetched from the network. Entities are expanded afterwards
// rather than with NOENT, which would also load external ones. Documents keep
// their names themselves rather than in the parser's dictionary: the parser
// is the thread's (below), and its documents may live on in a component that
// another thread uses later, so they must share nothing with it; that also
// keeps every parse off libxml2's global dictionary lock.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NODICT;

// A parser context kept per thread and reset for each parse, so that a parse
// neither builds a context and its dictionary nor frees them. Its dictionary
// only grows, so past this many names the context is made anew.
constexpr std::size_t kMaxDictionaryNames = 1u << 16;

// Entity expansion may grow a document to ten times its size, and always to
// a megabyte, before the load is refused.
constexpr std::size_t kExpansionFactor = 10;
constexpr std::size_t kExpansionFloor = 1u << 20;

struct ParserContextDeleter {
    void operator()(xmlParserCtxtPtr context) const noexcept { xmlFreeParserCtxt(context); }
};
using ParserContextPtr = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;

// libxml2's checks of an element's attributes, those of its start tag and
// the defaults a document type declares for it, take time in the square of
// their number: 50,000 attributes on one element take it some twenty seconds.
// Text with more than this on one element is refused as not well-formed
// before those checks run. An element of a real document carries a few
// dozen at most; at this bound one element costs libxml2 a few milliseconds,
// and a record made of nothing but such elements about four times what as
// much plain mark-up costs.
constexpr std::size_t kMaxAttributesPerElement = 2048;

std::string TooManyAttributes() {
    return "Element has more than " + std::to_string(kMaxAttributesPerElement) + " attributes";
}

// Work of libxml2's that grows faster than the text, each kind bounded over
// the whole parse in proportion to the text's size, never below a floor that
// lets any text of some hundred kilobytes through. At these rates the work
// of a 4 MB text stays within a few tenths of a second; a real document uses
// a small part of each, and past one the text is refused as not
// well-formed before libxml2 goes on.
struct WorkRate {
    std::size_t floor;
    std::size_t perByte;
    std::size_t For(std::size_t size) const { return std::max(floor, perByte * size); }
};

// A start tag's names resolve against the namespace declarations in scope
// one by one, both in libxml2's parser and in the tree it builds: its
// element and each prefixed attribute cost up to as many steps as there are
// declarations in scope.
constexpr WorkRate kNamespaceLookups{std::size_t{1} << 24, 16};
// Each attribute of an element, written or defaulted from the document type,
// and each namespace declaration is checked against those before it: n of
// them cost n(n-1)/2 comparisons. An element written as <x/> can carry the
// 2,048 attributes its type declares, at every occurrence.
constexpr WorkRate kAttributeComparisons{std::size_t{1} << 24, 8};
// Each token of an attribute's enumeration is compared with the tokens
// before it (EnumerationComparisons).
constexpr WorkRate kEnumerationComparisons{std::size_t{1} << 22, 16};
// An enumeration can also be written through parameter entities, which the
// lexical count does not see; their '|' are counted each time libxml2 looks
// one up (where it is declared and where it is used), and an internal
// subset of a real document has no use for this many.
constexpr std::size_t kMaxParameterEntityBars = 4096;

constexpr const char* kNamespacesPastLimit =
    "Namespace declarations in scope exceed the document's limit";
constexpr const char* kAttributesPastLimit =
    "Attributes, written and defaulted, exceed the document's limit";
constexpr const char* kEnumerationsPastLimit = "Attribute enumerations exceed the document's limit";
constexpr const char* kExpansionPastLimit = "Entity expansion exceeds the document's limit";

// libxml2 2.9's parser dictionary stops widening its table at some 4,600
// buckets, so that each new name past that walks longer chains: 430,000
// distinct element names in 4 MB take it six seconds. A text that brings
// more new names than this into the dictionary (elements, attributes,
// declarations, entity references, processing instructions) is refused as
// it brings them; a real document uses some hundreds.
constexpr std::size_t kMaxNewNames = std::size_t{1} << 16;
constexpr const char* kNamesPastLimit = "Names in the document exceed its limit";

// What a parse collects besides the tree: the error handler's findings, the
// start-tag hook's attribute orders and what the bounds on libxml2's work
// have counted. Entity content is parsed by a child context that shares the
// main context's _private, which points here.
struct ParseState {
    explicit ParseState(std::size_t textSize)
        : expansion(std::max(kExpansionFloor, kExpansionFactor * textSize)),
          namespaceLookups(kNamespaceLookups.For(textSize)),
          attributeComparisons(kAttributeComparisons.For(textSize)) {}

    LoadProblem firstProblem;
    bool namespaceError = false;
    bool fatalError = false;
    bool refused = false; // by one of the bounds below
    AttributeOrders attributeOrders;
    std::unordered_map<std::string, std::size_t> declaredAttributes; // by element
    std::unordered_set<const xmlEntity*> scannedEntities;
    // The open elements that declare namespaces, each with its depth and
    // the number it declares (an element that declares none, nearly every
    // one, takes no entry); the elements open; the declarations in scope.
    struct Declaring {
        std::size_t depth;
        int declarations;
    };
    std::vector<Declaring> declaringElements;
    std::size_t openElements = 0;
    std::size_t declarationsInScope = 0;
    // What is left of each allowance: entity expansion's, taken from at
    // the parse by entity text joined to the text around it, then by the
    // expansion pass; and those of libxml2's work.
    std::size_t expansion;
    std::size_t namespaceLookups;
    std::size_t attributeComparisons;
    std::size_t parameterEntityBars = kMaxParameterEntityBars;
    // Names in the parser's dictionary before the parse: the thread's
    // context keeps those of its earlier parses.
    std::size_t namesBefore = 0;
};

ParseState* StateOf(xmlParserCtxtPtr context) {
    return context != nullptr ? static_cast<ParseState*>(context->_private) : nullptr;
}

// libxml2 reports a namespace name that is not a valid URI as an error, yet
// the text is well-formed and the DOM takes any string there.
bool Tolerated(const xmlError& error) {
    return error.domain == XML_FROM_NAMESPACE && error.code == XML_WAR_NS_URI;
}

LoadProblem ProblemOf(const xmlError& error) {
    LoadProblem problem;
    problem.cause = error.message ? error.message : "the text is not well-formed";
    while (!problem.cause.empty() && (problem.cause.back() == '\n' || problem.cause.back() == ' '))
        problem.cause.pop_back();
    if (error.line > 0) {
        problem.line = error.line;
        problem.column = error.int2;
    }
    return problem;
}

// The reason a document gives for a failed load.
std::string Describe(const LoadProblem& problem) {
    if (problem.line <= 0)
        return problem.cause;
    return problem.cause + " (line " + std::to_string(problem.line) + ", column " +
           std::to_string(problem.column) + ")";
}

// libxml2 calls the handlers with the parser context's userData, which is
// the context itself (a child context's own, for entity content).
void OnParseError(void* userData, detail::XmlErrorArg error) {
    if (error == nullptr || error->level < XML_ERR_ERROR || Tolerated(*error))
        return;
    ParseState* state = StateOf(static_cast<xmlParserCtxtPtr>(userData));
    if (state == nullptr)
        return;
    if (error->domain == XML_FROM_NAMESPACE)
        state->namespaceError = true;
    if (error->level == XML_ERR_FATAL || error->domain == XML_FROM_NAMESPACE) {
        // The text is refused whatever follows. libxml2 would read on, for a
        // fatal error with its callbacks off, where the bounds on its work
        // can't see what it builds: have it stop at its next check of its
        // state instead (stopping it from here would free the input under
        // its feet).
        state->fatalError = state->fatalError || error->level == XML_ERR_FATAL;
        static_cast<xmlParserCtxtPtr>(userData)->instate = XML_PARSER_EOF;
    }
    if (!state->firstProblem.cause.empty())
        return;
    try {
        state->firstProblem = ProblemOf(*error);
    } catch (...) {
        // A lost message leaves the generic reason; the parse fails anyway.
    }
}

// Ends the parse in `context`, which reads no further once stopped, for the
// reason `cause` (where the parser stands when `placed`). For the child
// context of an entity's text the document's own context goes on, but no
// entity is handed out any more.
template <typename Cause>
void Refuse(xmlParserCtxtPtr context, ParseState& state, Cause&& cause, bool placed = true) {
    if (!state.refused) {
        state.refused = true;
        try {
            if (state.firstProblem.cause.empty()) {
                state.firstProblem.cause = cause();
                state.firstProblem.pastLimit = true;
                if (placed && context->input != nullptr) {
                    state.firstProblem.line = context->input->line;
                    state.firstProblem.column = context->input->col;
                }
            }
        } catch (...) {
            // The generic reason stands in; the parse fails anyway.
        }
    }
    context->wellFormed = 0;
    xmlStopParser(context);
}

void RefuseForAttributes(xmlParserCtxtPtr context, ParseState& state) {
    Refuse(context, state, TooManyAttributes, false);
}

// Takes `cost` from what is left of an allowance; false when it is spent.
bool Spend(std::size_t& left, std::size_t cost) {
    if (cost > left)
        return false;
    left -= cost;
    return true;
}

std::size_t DictionaryNames(xmlParserCtxtPtr context) {
    return context->dict != nullptr ? static_cast<std::size_t>(xmlDictSize(context->dict)) : 0;
}

// Refuses the text once it has brought more names into the dictionary than
// it may; called where the parser has just looked names up.
bool ChargeNames(xmlParserCtxtPtr context, ParseState& state) {
    if (DictionaryNames(context) <= state.namesBefore + kMaxNewNames)
        return true;
    Refuse(context, state, [] { return std::string(kNamesPastLimit); });
    return false;
}

bool NamesWithinBound(void* userData) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    return state == nullptr || ChargeNames(context, *state);
}

void OnElementDecl(void* userData, const xmlChar* name, int type, xmlElementContentPtr content) {
    if (NamesWithinBound(userData))
        xmlSAX2ElementDecl(userData, name, type, content);
}

void OnEntityDecl(void* userData, const xmlChar* name, int type, const xmlChar* publicId,
                  const xmlChar* systemId, xmlChar* content) {
    if (NamesWithinBound(userData))
        xmlSAX2EntityDecl(userData, name, type, publicId, systemId, content);
}

void OnProcessingInstruction(void* userData, const xmlChar* target, const xmlChar* data) {
    if (NamesWithinBound(userData))
        xmlSAX2ProcessingInstruction(userData, target, data);
}

// Counts the attributes the document type declares for each element.
void OnAttributeDecl(void* userData, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    if (state != nullptr && !ChargeNames(context, *state)) {
        xmlFreeEnumeration(tree);
        return;
    }
    if (state != nullptr && element != nullptr) {
        try {
            std::size_t& declared = state->declaredAttributes[std::string(View(element))];
            if (++declared > kMaxAttributesPerElement) {
                xmlFreeEnumeration(tree);
                RefuseForAttributes(context, *state);
                return;
            }
        } catch (...) {
            // Uncounted, the declaration goes in; the count is a bound only.
        }
    }
    xmlSAX2AttributeDecl(userData, element, name, type, def, defaultValue, tree);
}

// An internal entity's text is parsed as content where it is first
// referenced (at every reference when that gave no nodes), past the count of
// the document's own text: count it there, once per entity. Each such parse
// starts with the namespace declarations in scope copied for it.
xmlEntityPtr OnGetEntity(void* userData, const xmlChar* name) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    if (state != nullptr && state->refused) {
        // Not well-formed any more, so libxml2 looks the entity up no
        // other way either.
        context->wellFormed = 0;
        return nullptr;
    }
    if (state != nullptr && !ChargeNames(context, *state))
        return nullptr;
    xmlEntityPtr entity = xmlSAX2GetEntity(userData, name);
    if (entity == nullptr || state == nullptr || entity->content == nullptr ||
        entity->etype != XML_INTERNAL_GENERAL_ENTITY)
        return entity;
    if (entity->children == nullptr &&
        !Spend(state->namespaceLookups, state->declarationsInScope)) {
        Refuse(context, *state, [] { return std::string(kNamespacesPastLimit); });
        return nullptr;
    }
    try {
        if (!state->scannedEntities.insert(entity).second)
            return entity;
    } catch (...) {
        // Counted again at a later reference; the count is cheap.
    }
    if (HasStartTagWithMoreAttributes(View(entity->content), kMaxAttributesPerElement)) {
        RefuseForAttributes(context, *state);
        return nullptr;
    }
    return entity;
}

// Counts the '|' of a parameter entity's text each time it is looked up: the
// text may write an enumeration, or part of one, that the count of the
// document's own text does not see.
xmlEntityPtr OnGetParameterEntity(void* userData, const xmlChar* name) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    xmlEntityPtr entity = xmlSAX2GetParameterEntity(userData, name);
    if (entity == nullptr || state == nullptr || entity->content == nullptr)
        return entity;
    const std::string_view text(reinterpret_cast<const char*>(entity->content),
                                static_cast<std::size_t>(std::max(entity->length, 0)));
    if (!Spend(state->parameterEntityBars,
               static_cast<std::size_t>(std::count(text.begin(), text.end(), '|')))) {
        Refuse(context, *state, [] { return std::string(kEnumerationsPastLimit); });
        return nullptr;
    }
    return entity;
}

// An internal entity whose text holds no mark-up and no reference.
bool IsPlainText(const xmlEntity& entity) {
    if (entity.etype != XML_INTERNAL_GENERAL_ENTITY || entity.content == nullptr ||
        entity.length <= 0)
        return false;
    const std::string_view text(reinterpret_cast<const char*>(entity.content),
                                static_cast<std::size_t>(entity.length));
    return text.find_first_of("<&") == std::string_view::npos;
}

// A text node joined from entity text stays well below libxml2's own bound
// on one text node; past this the reference is left for the expansion pass.
constexpr std::size_t kMaxJoinedText = 1u << 22;

// A reference to an entity of plain text becomes that text where it stands,
// joined to the text around it as the parser joins character data, once,
// rather than a reference node for the expansion pass to copy and merge:
// a million references then cost a million appends, not a million nodes.
// libxml2 has parsed the entity's text as content at its first reference.
void OnReference(void* userData, const xmlChar* name) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    const xmlEntity* entity = state != nullptr && name[0] != '#' && context->node != nullptr
                                  ? xmlGetDocEntity(context->myDoc, name)
                                  : nullptr;
    if (entity == nullptr || !IsPlainText(*entity) ||
        static_cast<std::size_t>(std::max(context->nodelen, 0)) +
                static_cast<std::size_t>(entity->length) >
            kMaxJoinedText) {
        xmlSAX2Reference(userData, name);
        return;
    }
    if (!Spend(state->expansion, kExpandedNodeCost + static_cast<std::size_t>(entity->length))) {
        Refuse(
            context, *state, [] { return std::string(kExpansionPastLimit); }, false);
        return;
    }
    xmlSAX2Characters(userData, entity->content, entity->length);
}

// Calls `visit(declaration)` for each item a start tag wrote after the
// element's name, in order: true for a namespace declaration, false for an
// attribute. `tag` runs from the '<' to the end of the last attribute, and
// the parser has accepted it, so each item is a name, '=' and a quoted value.
// "xmlns:xml" declares nothing the tree keeps.
template <typename Visit> void ForEachWrittenAttribute(std::string_view tag, Visit&& visit) {
    const char* at = tag.data();
    const char* const end = at + tag.size();
    auto isSpace = [](char c) { return IsXmlSpace(static_cast<unsigned char>(c)); };
    while (at < end && !isSpace(*at))
        ++at;
    for (;;) {
        while (at < end && isSpace(*at))
            ++at;
        const char* name = at;
        while (at < end && *at != '=' && !isSpace(*at))
            ++at;
        std::string_view written(name, static_cast<std::size_t>(at - name));
        while (at < end && *at != '"' && *at != '\'')
            ++at;
        if (at == end)
            return;
        const void* close = std::memchr(at + 1, *at, static_cast<std::size_t>(end - at - 1));
        if (close == nullptr)
            return;
        if (written != "xmlns:xml")
            visit(written == "xmlns" || written.starts_with("xmlns:"));
        at = static_cast<const char*>(close) + 1;
    }
}

// Records the order of `element`'s declarations and attributes when its start
// tag interleaved them. The parser stands at the end of the tag ('>' or
// "/>"), which began at the last '<' before it: no '<' can stand inside a
// start tag, and the parser keeps the tag in its buffer until its element has
// started. Should the tag not be there whole, or not read as the parser read
// it, nothing is recorded and the declarations are written first.
void RecordAttributeOrder(xmlParserCtxt& context, xmlNode* element, int declarations,
                          int attributes, ParseState& state) {
    const auto* end = reinterpret_cast<const char*>(context.input->cur);
    const auto* base = reinterpret_cast<const char*>(context.input->base);
    const auto* start =
        static_cast<const char*>(memrchr(base, '<', static_cast<std::size_t>(end - base)));
    if (start == nullptr)
        return;
    std::string_view tag(start, static_cast<std::size_t>(end - start));
    int declarationsSeen = 0;
    int attributesSeen = 0;
    bool interleaved = false;
    ForEachWrittenAttribute(tag, [&](bool declaration) {
        interleaved = interleaved || (declaration && attributesSeen > 0);
        ++(declaration ? declarationsSeen : attributesSeen);
    });
    // Declarations defaulted from the document type follow the written ones.
    if (!interleaved || declarationsSeen > declarations || attributesSeen != attributes)
        return;
    AttributeOrder order;
    order.reserve(static_cast<std::size_t>(declarationsSeen + attributesSeen));
    ForEachWrittenAttribute(tag, [&](bool declaration) { order.push_back(declaration); });
    state.attributeOrders.insert_or_assign(element, std::move(order));
    MarkTagForm(element, TagForm::InterleavedAttributes);
}

// Takes what libxml2 did for a start tag, and what building its element
// will do, from the parse's allowances; false, with the text refused, when
// one is spent. `attributes` holds five entries for each.
bool ChargeStartTag(xmlParserCtxtPtr context, ParseState& state, int declarationCount,
                    int attributeCount, const xmlChar** attributes) {
    if (declarationCount > 0) {
        try {
            state.declaringElements.push_back({state.openElements + 1, declarationCount});
        } catch (...) {
            Refuse(context, state, [] { return std::string("Out of memory"); });
            return false;
        }
    }
    ++state.openElements;
    state.declarationsInScope += static_cast<std::size_t>(declarationCount);
    std::size_t prefixed = 0;
    for (int i = 0; i < attributeCount; ++i)
        prefixed += attributes[5 * i + 1] != nullptr ? 1 : 0;
    if (!Spend(state.namespaceLookups, state.declarationsInScope * (1 + prefixed))) {
        Refuse(context, state, [] { return std::string(kNamespacesPastLimit); });
        return false;
    }
    const auto items =
        static_cast<std::size_t>(declarationCount) + static_cast<std::size_t>(attributeCount);
    if (!Spend(state.attributeComparisons, items * (items - (items > 0 ? 1 : 0)) / 2)) {
        Refuse(context, state, [] { return std::string(kAttributesPastLimit); });
        return false;
    }
    return true;
}

void OnEndElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                  const xmlChar* uri) {
    ParseState* state = StateOf(static_cast<xmlParserCtxtPtr>(userData));
    if (state != nullptr && state->openElements > 0) {
        std::vector<ParseState::Declaring>& declaring = state->declaringElements;
        if (!declaring.empty() && declaring.back().depth == state->openElements) {
            state->declarationsInScope -= static_cast<std::size_t>(declaring.back().declarations);
            declaring.pop_back();
        }
        --state->openElements;
    }
    xmlSAX2EndElementNs(userData, localName, prefix, uri);
}

// Builds the element as libxml2 does, then records what the serialiser needs
// of its start tag and that only the parse sees: whether the tag closed
// itself, and where it wrote its declarations among its attributes.
void OnStartElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                    const xmlChar* uri, int declarationCount, const xmlChar** declarations,
                    int attributeCount, int defaultedCount, const xmlChar** attributes) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    if (ParseState* charged = StateOf(context);
        charged != nullptr &&
        (!ChargeNames(context, *charged) ||
         !ChargeStartTag(context, *charged, declarationCount, attributeCount, attributes)))
        return;
    xmlNode* parent = context->node;
    xmlSAX2StartElementNs(userData, localName, prefix, uri, declarationCount, declarations,
                          attributeCount, defaultedCount, attributes);
    xmlNode* element = context->node;
    if (element == nullptr || element == parent)
        return; // not built (out of memory): nothing to record
    // The parser stands at the tag's end: "/>" when it closed itself.
    const xmlChar* tagEnd = context->input->cur;
    if (tagEnd[0] != '/' || tagEnd[1] != '>')
        MarkTagForm(element, TagForm::EndTag);
    // Defaulted attributes are not kept (no XML_PARSE_DTDATTR).
    int written = attributeCount - defaultedCount;
    ParseState* state = declarationCount > 0 && written > 0 ? StateOf(context) : nullptr;
    if (state == nullptr)
        return;
    try {
        RecordAttributeOrder(*context, element, declarationCount, written, *state);
    } catch (...) {
        // Out of memory: the declarations are written first.
    }
}

// Never resolve an external entity or subset, whatever loader is installed.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}
void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// The whole text is in the input buffer from the start, yet libxml2 before
// 2.11 tries to read more at nearly every token within 250 bytes of the
// input's end, which is all of a small document: a third of its parse. Its
// pull parser reads `progressive` (set for push parsing, whose input it never
// grows) only to skip those attempts and the matching shrinks of the buffer,
// so setting it changes nothing else. Later versions never grow an input held
// in memory.
void SkipInputGrowth([[maybe_unused]] xmlParserCtxt& context) {
#if LIBXML_VERSION < 21100
    context.progressive = 1;
#endif
}

// xmlCtxtUseOptions leaves some fields, and option bits such as NOENT and
// DTDLOAD, as xmlInitParserCtxt took them from libxml2's per-thread defaults;
// set everything the result depends on.
void PinSettings(xmlParserCtxt& context) {
    context.options = kParseOptions;
    context.replaceEntities = 0;
    context.loadsubset = 0;
    context.validate = 0;
    context.pedantic = 0;
    context.recovery = 0;
    context.keepBlanks = 1;
    context.linenumbers = 1;
    context.sax->startElementNs = OnStartElement;
    context.sax->endElementNs = OnEndElement;
    context.sax->ignorableWhitespace = xmlSAX2Characters;
    context.sax->characters = xmlSAX2Characters;
    context.sax->serror = OnParseError;
    context.sax->resolveEntity = RefuseExternalEntity;
    context.sax->externalSubset = IgnoreExternalSubset;
    context.sax->attributeDecl = OnAttributeDecl;
    context.sax->elementDecl = OnElementDecl;
    context.sax->entityDecl = OnEntityDecl;
    context.sax->processingInstruction = OnProcessingInstruction;
    context.sax->getEntity = OnGetEntity;
    context.sax->reference = OnReference;
    context.sax->getParameterEntity = OnGetParameterEntity;
    SkipInputGrowth(context);
}

// libxml2 refuses text nested deeper than this; the same bound holds for
// trees that entity expansion has deepened, so that no caller that walks a
// tree recursively meets one deeper than the parser would have built.
constexpr int kMaxElementDepth = 256;

// The deepest nesting of elements in the tree, counted without recursion.
int ElementDepth(xmlDocPtr doc) {
    int deepest = 0;
    int depth = 0;
    xmlNodePtr node = doc->children;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE && ++depth > deepest)
            deepest = depth;
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        if (node->type == XML_ELEMENT_NODE)
            --depth;
        // Climb until a node has a next sibling, leaving each element passed.
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node == nullptr || node->type == XML_DOCUMENT_NODE)
                return deepest;
            if (node->type == XML_ELEMENT_NODE)
                --depth;
        }
        if (node != nullptr)
            node = node->next;
    }
    return deepest;
}

ParseResult Failure(LoadProblem problem) {
    std::string reason = Describe(problem);
    return ParseResult{nullptr, std::move(reason), std::move(problem)};
}

// A refusal by one of the parse's bounds.
ParseResult PastLimit(std::string cause) {
    return Failure(LoadProblem{std::move(cause), 0, 0, true});
}

// The thread's parser context, handed to one parse at a time.
class ThreadParser {
public:
    // The context for a parse of `text`, its input set and everything else
    // as a new context's; null when there is no memory for it.
    xmlParserCtxtPtr Begin(std::string_view text) {
        if (!busy && own && static_cast<std::size_t>(xmlDictSize(own->dict)) > kMaxDictionaryNames)
            own.reset();
        xmlParserCtxtPtr context = nullptr;
        bool made = false;
        if (busy) {
            spare.reset(xmlNewParserCtxt());
            context = spare.get();
            made = true;
        } else {
            made = !own;
            if (!own)
                own.reset(xmlNewParserCtxt());
            context = own.get();
        }
        if (!context)
            return nullptr;
        // End reset the thread's own context when the last parse let it go.
        if (made)
            xmlCtxtReset(context);
        // The text is copied into the input, as a new context's would be:
        // libxml2 2.9 parses uncopied (static) input wrongly past a document
        // type's internal subset.
        xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
            text.data(), static_cast<int>(text.size()), XML_CHAR_ENCODING_NONE);
        if (!buffer)
            return nullptr;
        xmlParserInputPtr input = xmlNewIOInputStream(context, buffer, XML_CHAR_ENCODING_NONE);
        if (!input) {
            xmlFreeParserInputBuffer(buffer);
            return nullptr;
        }
        if (inputPush(context, input) < 0) {
            xmlFreeInputStream(input);
            return nullptr;
        }
        if (context != spare.get())
            busy = true;
        return context;
    }
    // Lets the context go: nothing of the parse stays in it.
    void End(xmlParserCtxtPtr context) noexcept {
        context->_private = nullptr;
        xmlCtxtReset(context);
        if (context == spare.get())
            spare.reset();
        else
            busy = false;
    }

private:
    ParserContextPtr own;
    ParserContextPtr spare; // for a parse while the thread's own is busy
    bool busy = false;
};

thread_local ThreadParser threadParser;

// Ends the parse's use of the thread's context however the parse ends.
class ParseScope {
public:
    explicit ParseScope(xmlParserCtxtPtr context) noexcept : own(context) {}
    ~ParseScope() { threadParser.End(own); }
    ParseScope(const ParseScope&) = delete;
    ParseScope& operator=(const ParseScope&) = delete;

private:
    xmlParserCtxtPtr own;
};

} // namespace

namespace {

// An empty tree that a load replaced, kept for the thread's next new
// document: the source cache creates a document for every record it
// parses, and each load replaces the empty tree it was created with.
thread_local std::shared_ptr<DocTree> spareEmptyTree;

// Whether the tree is as NewEmptyTree makes it: nothing the adapter reads
// (no node, no mark) has been added since.
bool IsEmptyTree(const DocTree& tree) noexcept {
    return tree.doc->children == nullptr && tree.doc->intSubset == nullptr && tree.gaps.empty() &&
           tree.attributeOrders.empty();
}

} // namespace

void ReleaseTree(std::shared_ptr<DocTree> tree) noexcept {
    // Held nowhere else, so no node of it is in use and none can be taken.
    if (!spareEmptyTree && tree && tree.use_count() == 1 && IsEmptyTree(*tree))
        spareEmptyTree = std::move(tree);
}

std::shared_ptr<DocTree> NewEmptyTree() {
    if (spareEmptyTree)
        return std::move(spareEmptyTree);
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc == nullptr)
        throw std::bad_alloc();
    LoadedDocument owner(doc);
    auto tree = std::make_shared<DocTree>(doc);
    owner.release();
    return tree;
}

ParseResult ParseDocument(std::string_view utf8) {
    if (utf8.empty())
        return Failure(LoadProblem{"Document is empty"});
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return PastLimit("Document is too large");
    // Small plain documents are read without libxml2's parser; it reads the rest.
    if (std::shared_ptr<DocTree> plain = ParsePlainDocument(utf8))
        return ParseResult{std::move(plain), {}, {}};
    if (HasStartTagWithMoreAttributes(utf8, kMaxAttributesPerElement))
        return PastLimit(TooManyAttributes());
    if (EnumerationComparisons(utf8) > kEnumerationComparisons.For(utf8.size()))
        return PastLimit(kEnumerationsPastLimit);

    xmlParserCtxtPtr context = threadParser.Begin(utf8);
    if (!context)
        throw std::bad_alloc();
    ParseScope scope(context);
    ParseState state(utf8.size());
    state.namesBefore = DictionaryNames(context);
    context->_private = &state;
    xmlCtxtUseOptions(context, kParseOptions);
    PinSettings(*context);

    xmlParseDocument(context);
    LoadedDocument doc(std::exchange(context->myDoc, nullptr));
    // A namespace error (an undeclared prefix, say) leaves wellFormed set;
    // the DOM rejects such text all the same.
    bool parsed =
        doc && context->wellFormed && !state.namespaceError && !state.fatalError && !state.refused;
    if (!parsed) {
        if (state.firstProblem.cause.empty())
            state.firstProblem = LoadProblem{"the text is not well-formed"};
        return Failure(std::move(state.firstProblem));
    }
    auto tree = std::make_shared<DocTree>(doc.get());
    doc.release();
    tree->attributeOrders = std::move(state.attributeOrders);

    // References are written with '&'; text without one leaves the pass
    // nothing to expand, and the parser has kept it within its depth.
    if (utf8.find('&') != std::string_view::npos) {
        LoadProblem problem;
        if (!ExpandEntityReferences(*tree, state.expansion, state.namespaceLookups, problem))
            return Failure(std::move(problem));
        if (ElementDepth(tree->doc) > kMaxElementDepth)
            return PastLimit("Excessive depth in document: " + std::to_string(kMaxElementDepth) +
                             " levels, reached through entity expansion");
    }
    NormaliseWhiteSpace(*tree);
    return ParseResult{std::move(tree), {}, {}};
}

} // namespace xmldom::detail
