/*
 * Finds the data lookups in a template and works out, per set of documents, which of them selected
 * nothing and why. The LookupCheck constructor does the work that depends on the template alone:
 * it parses the mark-up, pairs each lookup element with its place in the text and compiles its
 * absolute select. Check then only reads those results and runs the selects over the documents its
 * callback returns. SourceDocuments owns the trees, so the pointers it hands out last no longer
 * than it does.
 */
#include "LookupCheck.h"

#include "TerminalText.h"

#include "xmldom/XMLDom.h"
#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include <tessmark/TessmarkHost.h>

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

namespace tessmark::cli {
namespace {

// The tree the module itself builds of mark-up and records, by its own
// parse (its DOM adapter, linked in here): entities expanded, white space as
// it keeps it, nothing loaded from outside, and its bounds on libxml2's work.
xmlDocPtr ParseText(std::string_view utf8) {
    // Sizes are int in libxml2, so a text longer than INT_MAX bytes is turned away here.
    if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
        return nullptr;
    try {
        // Ownership leaves the smart pointer here; the caller must free the tree, which Adopt sees
        // to.
        return xmldom::LoadDocumentTree(utf8).release();
    } catch (const std::bad_alloc&) {
        return nullptr; // unchecked, as a text that does not parse
    }
}

// A missing attribute and an empty one both come back as "", so callers that must tell them apart
// ask HasAttribute too. The value libxml2 returns is an allocated copy, freed once it is in the
// string.
std::string Attribute(xmlNode* element, const char* name) {
    xmlChar* value = xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

bool HasAttribute(xmlNode* element, const char* name) {
    return xmlHasNsProp(element, reinterpret_cast<const xmlChar*>(name), nullptr) != nullptr;
}

// The module compares an element's qualified name: a prefixed intstgxml is
// not a lookup.
bool IsLookup(const xmlNode* node) {
    // An element under a default namespace has a namespace without a prefix, and still counts as a
    // lookup.
    return node->type == XML_ELEMENT_NODE && (node->ns == nullptr || node->ns->prefix == nullptr) &&
           std::strcmp(reinterpret_cast<const char*>(node->name), "intstgxml") == 0;
}

// Takes a node before its children and its children before its next sibling, which is document
// order. The constructor relies on this when it pairs the nodes with LookupTagPlaces by index.
void CollectLookups(xmlNode* node, std::vector<xmlNode*>& found) {
    for (; node != nullptr; node = node->next) {
        if (IsLookup(node))
            found.push_back(node);
        if (node->type == XML_ELEMENT_NODE)
            CollectLookups(node->children, found);
    }
}

// Where each "<intstgxml" start tag stands in the text, in document order,
// as 1-based line and column (in characters); comments, CDATA sections,
// processing instructions and the document type are passed over.
std::vector<std::pair<int, int>> LookupTagPlaces(std::string_view text) {
    std::vector<std::pair<int, int>> places;
    int line = 1;
    std::size_t lineStart = 0;
    // Moves i just past the next `end`, or to the end of the text when there is none, counting the
    // line breaks on the way so that later places stay right.
    auto skipTo = [&](std::size_t& i, std::string_view end) {
        const std::size_t at = text.find(end, i);
        const std::size_t stop = at == std::string_view::npos ? text.size() : at + end.size();
        for (; i < stop; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
    };
    constexpr std::string_view kTag = "<intstgxml";
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\n') {
            ++line;
            lineStart = ++i;
            continue;
        }
        if (text[i] != '<') {
            ++i;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.rfind("<!--", 0) == 0) {
            skipTo(i, "-->");
        } else if (rest.rfind("<![CDATA[", 0) == 0) {
            skipTo(i, "]]>");
        } else if (rest.rfind("<?", 0) == 0) {
            skipTo(i, "?>");
        } else if (rest.rfind("<!DOCTYPE", 0) == 0) {
            // A '[' before the first '>' means an internal subset, whose declarations hold '>'
            // themselves: <!DOCTYPE a [<!ENTITY e "x">]> must be left at "]>", not at the entity's
            // '>'. Without a '[' find gives npos, which is never the smaller, and the plain '>'
            // ends it.
            skipTo(i, rest.find('[') < rest.find('>') ? "]>" : ">");
        } else {
            // The character after the name must end it, so that a longer name such as <intstgxmlx
            // is not taken for a lookup.
            if (rest.rfind(kTag, 0) == 0 && rest.size() > kTag.size() &&
                std::strchr(" \t\r\n/>", rest[kTag.size()]) != nullptr) {
                int column = 1;
                // UTF-8 continuation bytes (10xxxxxx) are not counted. After a two-byte "é" at the
                // line start, C3 adds one and A9 nothing, so the tag is at column 2.
                for (std::size_t c = lineStart; c < i; ++c)
                    if ((static_cast<unsigned char>(text[c]) & 0xC0) != 0x80)
                        ++column;
                places.emplace_back(line, column);
            }
            ++i;
        }
    }
    return places;
}

// libxml2 may report several errors for one expression; the first is kept, without its trailing
// line break. The message is never left empty, since an empty one would read as "compiled" in
// Lookup::compileError.
void KeepFirstError(void* userData, xmldom::XmlErrorArg error) {
    auto* message = static_cast<std::string*>(userData);
    if (message->empty() && error != nullptr)
        *message = error->message ? error->message : "invalid expression";
    while (!message->empty() && (message->back() == '\n' || message->back() == ' '))
        message->pop_back();
    if (message->empty())
        *message = "invalid expression";
}

struct FreeContext {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};

// Why `expression` does not compile as XPath, or nothing when it does. The
// XPath context is the thread's, made once: a new one takes a process-wide
// lock in libxml2.
std::optional<std::string> CompileError(const std::string& expression) {
    struct ThreadContext {
        std::unique_ptr<xmlXPathContext, FreeContext> context{xmlXPathNewContext(nullptr)};
        std::string error;
    };
    thread_local ThreadContext xpath;
    if (!xpath.context)
        return std::string("out of memory");
    // The context outlives the call, so the last expression's message must go, or KeepFirstError
    // would keep it for this one.
    xpath.error.clear();
    xpath.context->error = KeepFirstError;
    xpath.context->userData = &xpath.error;
    xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(
        xpath.context.get(), reinterpret_cast<const xmlChar*>(expression.c_str()));
    if (compiled != nullptr) {
        xmlXPathFreeCompExpr(compiled);
        return std::nullopt;
    }
    return xpath.error.empty() ? std::string("invalid expression") : xpath.error;
}

std::string Consequence(const LookupCheck::Lookup& lookup) {
    return lookup.hasAlt ? "it wrote its alt text" : "it wrote nothing (it has no alt)";
}

} // namespace

void SourceDocuments::FreeDoc::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

SourceDocuments::~SourceDocuments() = default;

// The raw pointers in documents_ mirror owned_ in the same order; they are the view Documents()
// returns.
void SourceDocuments::Adopt(_xmlDoc* doc) {
    if (doc == nullptr)
        return;
    std::unique_ptr<_xmlDoc, FreeDoc> owned(doc);
    documents_.push_back(doc);
    owned_.push_back(std::move(owned));
}

void SourceDocuments::Parse(std::string_view utf8) {
    Adopt(ParseText(utf8));
}

// A record is a four-byte little-endian length, then that many bytes with the text up to the first
// NUL. With 05 00 00 00 and "ab\0cd", "ab" is parsed and p moves on by 9. A length of zero moves p
// by 4 and adds nothing.
void SourceDocuments::ParseBlob(std::string_view blob) {
    for (std::size_t p = 0; p + 4 <= blob.size();) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(blob.data() + p);
        const std::uint32_t length = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                     std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
        const std::string_view record = blob.substr(p + 4);
        // A length running past the blob, or a record without a NUL, ends the reading; documents
        // from earlier records stay.
        if (length > record.size())
            return;
        const std::size_t nul = record.substr(0, length).find('\0');
        if (length > 0 && nul == std::string_view::npos)
            return;
        if (length > 0)
            Parse(record.substr(0, nul));
        p += 4 + length;
    }
}

LookupCheck::LookupCheck(const std::u16string& markup, std::string name) : name_(std::move(name)) {
    const std::string text = ToUtf8(markup);
    // A lookup's name is written in the text, or in an entity declared there.
    if (text.find("intstgxml") == std::string::npos)
        return;
    SourceDocuments parsed;
    parsed.Parse(text);
    if (parsed.Documents().empty())
        return;
    // These nodes belong to `parsed` and die with it at the end of the constructor, so each Lookup
    // copies what it needs.
    std::vector<xmlNode*> found;
    CollectLookups(xmlDocGetRootElement(parsed.Documents().front()), found);
    const std::vector<std::pair<int, int>> places = LookupTagPlaces(text);
    // The counts differ when lookups come from an entity: one declared in the document type and
    // referenced twice gives two nodes but no tag place. Then no pairing can be trusted, and
    // libxml2's line is used with column 0.
    const bool placesAgree = places.size() == found.size();
    for (std::size_t i = 0; i < found.size(); ++i) {
        Lookup lookup;
        lookup.line = placesAgree ? places[i].first : static_cast<int>(xmlGetLineNo(found[i]));
        lookup.column = placesAgree ? places[i].second : 0;
        lookup.stream = Attribute(found[i], "stream");
        if (HasAttribute(found[i], "select"))
            lookup.select = Attribute(found[i], "select");
        lookup.hasAlt = HasAttribute(found[i], "alt");
        // Only an absolute select is ever evaluated, so only that is compiled. An empty
        // compileError means it compiled.
        if (lookup.select && !lookup.select->empty() && lookup.select->front() == '/')
            lookup.compileError = CompileError(*lookup.select).value_or(std::string());
        lookups_.push_back(std::move(lookup));
    }
}

std::string LookupCheck::Where(const Lookup& lookup) const {
    std::string where = name_ + ":" + std::to_string(lookup.line);
    if (lookup.column > 0)
        where += ":" + std::to_string(lookup.column);
    return where;
}

// The tests go from what the template alone decides to what the documents decide, and the first
// that applies gives the lookup its single warning. Nothing in the object changes and the budget
// is local to the call.
std::vector<std::string> LookupCheck::Check(const DocumentsOf& documentsOf,
                                            bool skipMissingStreams) const {
    std::vector<std::string> warnings;
    // The lookups are selected again as one resolution selects them: with
    // one budget for all of them.
    xmldom::XPathBudget budget(kMaxResolutionXPathWork);
    for (const Lookup& lookup : lookups_) {
        const std::string subject =
            Where(lookup) + ": the lookup in stream " + QuoteName(lookup.stream);
        if (!lookup.select) {
            warnings.push_back(subject + " has no select; " + Consequence(lookup));
            continue;
        }
        const std::string select = QuoteName(*lookup.select);
        if (lookup.select->empty() || lookup.select->front() != '/') {
            warnings.push_back(subject + " selects " + select +
                               ", which does not begin with '/' (only absolute paths are "
                               "looked up); " +
                               Consequence(lookup));
            continue;
        }
        if (!lookup.compileError.empty()) {
            warnings.push_back(subject + " selects " + select + ", which is not a valid XPath (" +
                               lookup.compileError + "); " + Consequence(lookup));
            continue;
        }
        const std::vector<_xmlDoc*>* documents = documentsOf(lookup.stream);
        if (documents == nullptr || documents->empty()) {
            if (!skipMissingStreams)
                warnings.push_back(subject + " found no documents of the stream; " +
                                   Consequence(lookup));
            continue;
        }
        bool selected = false;
        std::string failure;
        // The first document with a match settles the lookup, and failures in earlier ones are
        // then forgotten. If none matches, the first failure is reported in preference to "matched
        // nothing".
        for (_xmlDoc* doc : *documents) {
            const xmldom::SelectionCheck check =
                xmldom::CheckSelection(doc, *lookup.select, budget);
            if (check.outcome == xmldom::SelectionCheck::Outcome::Selected) {
                selected = true;
                break;
            }
            if (check.outcome == xmldom::SelectionCheck::Outcome::Failed && failure.empty())
                failure = check.failure.empty() ? "the selection failed" : check.failure;
        }
        if (selected)
            continue;
        if (!failure.empty())
            warnings.push_back(subject + " selects " + select + ", which failed (" + failure +
                               "); " + Consequence(lookup));
        else
            warnings.push_back(subject + " selects " + select + ", which matched nothing; " +
                               Consequence(lookup));
    }
    return warnings;
}

} // namespace tessmark::cli
