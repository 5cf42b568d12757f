// Parsing for the DOM adapter: libxml2 with a private parser context whose
// settings are pinned here, so that neither the host's use of libxml2 nor its
// per-thread defaults change what the module sees, and the other way round.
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

struct DocDeleter {
    void operator()(xmlDocPtr doc) const noexcept { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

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

// What a parse collects besides the tree: the error handler's findings, the
// start-tag hook's attribute orders and what the bound on attributes has
// counted. Entity content is parsed by a child context that shares the main
// context's _private, which points here.
struct ParseState {
    std::string firstError;
    bool namespaceError = false;
    bool fatalError = false;
    bool tooManyAttributes = false;
    AttributeOrders attributeOrders;
    std::unordered_map<std::string, std::size_t> declaredAttributes; // by element
    std::unordered_set<const xmlEntity*> scannedEntities;
};

ParseState* StateOf(xmlParserCtxtPtr context) {
    return context != nullptr ? static_cast<ParseState*>(context->_private) : nullptr;
}

// libxml2 reports a namespace name that is not a valid URI as an error, yet
// the text is well-formed and the DOM takes any string there.
bool Tolerated(const xmlError& error) {
    return error.domain == XML_FROM_NAMESPACE && error.code == XML_WAR_NS_URI;
}

std::string Describe(const xmlError& error) {
    std::string text = error.message ? error.message : "the text is not well-formed";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (error.line > 0)
        text +=
            " (line " + std::to_string(error.line) + ", column " + std::to_string(error.int2) + ")";
    return text;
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
    if (error->level == XML_ERR_FATAL) {
        // The text is refused whatever follows. libxml2 would read on with
        // its callbacks off, where the bound on attributes can't see what
        // it builds: have it stop at its next check of its state instead
        // (stopping it from here would free the input under its feet).
        state->fatalError = true;
        static_cast<xmlParserCtxtPtr>(userData)->instate = XML_PARSER_EOF;
    }
    if (!state->firstError.empty())
        return;
    try {
        state->firstError = Describe(*error);
    } catch (...) {
        // A lost message leaves the generic reason; the parse fails anyway.
    }
}

// Ends the parse in `context`, which reads no further once stopped. For
// the child context of an entity's text the document's own context goes on,
// but no entity is handed out any more.
void RefuseForAttributes(xmlParserCtxtPtr context, ParseState& state) {
    if (!state.tooManyAttributes) {
        state.tooManyAttributes = true;
        try {
            if (state.firstError.empty())
                state.firstError = TooManyAttributes();
        } catch (...) {
            // The generic reason stands in; the parse fails anyway.
        }
    }
    context->wellFormed = 0;
    xmlStopParser(context);
}

// Counts the attributes the document type declares for each element.
void OnAttributeDecl(void* userData, const xmlChar* element, const xmlChar* name, int type, int def,
                     const xmlChar* defaultValue, xmlEnumerationPtr tree) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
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
// referenced, past the count of the document's own text: count it there,
// once per entity.
xmlEntityPtr OnGetEntity(void* userData, const xmlChar* name) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    ParseState* state = StateOf(context);
    if (state != nullptr && state->tooManyAttributes) {
        // Not well-formed any more, so libxml2 looks the entity up no
        // other way either.
        context->wellFormed = 0;
        return nullptr;
    }
    xmlEntityPtr entity = xmlSAX2GetEntity(userData, name);
    if (entity == nullptr || state == nullptr || entity->content == nullptr ||
        entity->etype != XML_INTERNAL_GENERAL_ENTITY)
        return entity;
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

// Builds the element as libxml2 does, then records what the serialiser needs
// of its start tag and that only the parse sees: whether the tag closed
// itself, and where it wrote its declarations among its attributes.
void OnStartElement(void* userData, const xmlChar* localName, const xmlChar* prefix,
                    const xmlChar* uri, int declarationCount, const xmlChar** declarations,
                    int attributeCount, int defaultedCount, const xmlChar** attributes) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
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
    context.sax->ignorableWhitespace = xmlSAX2Characters;
    context.sax->characters = xmlSAX2Characters;
    context.sax->serror = OnParseError;
    context.sax->resolveEntity = RefuseExternalEntity;
    context.sax->externalSubset = IgnoreExternalSubset;
    context.sax->attributeDecl = OnAttributeDecl;
    context.sax->getEntity = OnGetEntity;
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

ParseResult Failure(std::string reason) {
    return ParseResult{nullptr, std::move(reason)};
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
        if (busy) {
            spare.reset(xmlNewParserCtxt());
            context = spare.get();
        } else {
            if (!own)
                own.reset(xmlNewParserCtxt());
            context = own.get();
        }
        if (!context)
            return nullptr;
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

std::shared_ptr<DocTree> NewEmptyTree() {
    xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
    if (doc == nullptr)
        throw std::bad_alloc();
    DocPtr owner(doc);
    auto tree = std::make_shared<DocTree>(doc);
    owner.release();
    return tree;
}

ParseResult ParseDocument(std::string_view utf8) {
    if (utf8.empty())
        return Failure("Document is empty");
    if (utf8.size() > static_cast<std::size_t>(INT_MAX))
        return Failure("Document is too large");
    if (HasStartTagWithMoreAttributes(utf8, kMaxAttributesPerElement))
        return Failure(TooManyAttributes());

    xmlParserCtxtPtr context = threadParser.Begin(utf8);
    if (!context)
        throw std::bad_alloc();
    ParseScope scope(context);
    ParseState state;
    context->_private = &state;
    xmlCtxtUseOptions(context, kParseOptions);
    PinSettings(*context);

    xmlParseDocument(context);
    DocPtr doc(std::exchange(context->myDoc, nullptr));
    // A namespace error (an undeclared prefix, say) leaves wellFormed set;
    // the DOM rejects such text all the same.
    bool parsed = doc && context->wellFormed && !state.namespaceError && !state.fatalError &&
                  !state.tooManyAttributes;
    if (!parsed) {
        if (state.firstError.empty())
            state.firstError = "the text is not well-formed";
        return Failure(std::move(state.firstError));
    }
    auto tree = std::make_shared<DocTree>(doc.get());
    doc.release();
    tree->attributeOrders = std::move(state.attributeOrders);

    // References are written with '&'; text without one leaves the pass
    // nothing to expand, and the parser has kept it within its depth.
    if (utf8.find('&') != std::string_view::npos) {
        std::size_t budget = std::max(kExpansionFloor, kExpansionFactor * utf8.size());
        std::string error;
        if (!ExpandEntityReferences(*tree, budget, error))
            return Failure(std::move(error));
        if (ElementDepth(tree->doc) > kMaxElementDepth)
            return Failure("Excessive depth in document: " + std::to_string(kMaxElementDepth) +
                           " levels, reached through entity expansion");
    }
    NormaliseWhiteSpace(*tree);
    return ParseResult{std::move(tree), {}};
}

} // namespace xmldom::detail
