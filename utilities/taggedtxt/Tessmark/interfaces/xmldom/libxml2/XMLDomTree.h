// Internals of the XML DOM adapter over libxml2, shared by its source files only: the
// parsed tree that a document and its nodes share, and the steps that build,
// read and query it. Everything here works in UTF-8, libxml2's own text.
#ifndef TESSMARK_INTERFACES_LIBXML2_XMLDOMTREE_H
#define TESSMARK_INTERFACES_LIBXML2_XMLDOMTREE_H

#include "xmldom/XMLDom.h"
#include "xmldom/libxml2/XMLDomDiagnostics.h"

#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace xmldom {

/// Where a start tag wrote its namespace declarations among its attributes:
/// for each, in source order, true for a declaration and false for an
/// attribute.
using AttributeOrder = std::vector<bool>;

/// The attribute orders of the elements whose start tags did not write all
/// their declarations first. An entry counts only while its element carries
/// TagForm::InterleavedAttributes, so that one left by a node libxml2 freed
/// during the parse never applies to a later node at the same address.
using AttributeOrders = std::unordered_map<const xmlNode*, AttributeOrder>;

/// How the parse saw an element's start tag, kept as flags in the element's
/// `extra` field (libxml2's own reader keeps its flags of the same kind
/// there), so that a mark lives and dies with its node.
enum class TagForm : unsigned short {
    /// Closed by an end tag (`<a></a>`) rather than written as `<a/>`.
    EndTag = 1,
    /// Declarations and attributes interleaved; the order is in the tree's
    /// attributeOrders.
    InterleavedAttributes = 2,
};

inline bool HasTagForm(const xmlNode* element, TagForm form) noexcept {
    return (element->extra & static_cast<unsigned short>(form)) != 0;
}

inline void MarkTagForm(xmlNode* element, TagForm form) noexcept {
    element->extra =
        static_cast<unsigned short>(element->extra | static_cast<unsigned short>(form));
}

/// A parsed document and what its load recorded. The document and every
/// XmlTree taken from it share it; node values point into it and own nothing.
struct DocTree {
    /// Where white space-only text was dropped at load: just before a node, or
    /// after the last child of an element. text() joins the pieces on either
    /// side with one space; xml() writes a line end and indentation there.
    enum Gap : std::uint8_t { GapBefore = 1, GapAtEnd = 2 };

    explicit DocTree(xmlDocPtr document) noexcept : doc(document) {}
    ~DocTree() { xmlFreeDoc(doc); }
    DocTree(const DocTree&) = delete;
    DocTree& operator=(const DocTree&) = delete;

    void MarkGap(const xmlNode* node, Gap gap) { gaps[node] |= gap; }
    bool HasGap(const xmlNode* node, Gap gap) const {
        auto found = gaps.find(node);
        return found != gaps.end() && (found->second & gap) != 0;
    }

    /// The written order of an element's declarations and attributes, or
    /// null when it wrote its declarations first.
    const AttributeOrder* AttributeOrderOf(const xmlNode* element) const {
        if (!HasTagForm(element, TagForm::InterleavedAttributes))
            return nullptr;
        auto found = attributeOrders.find(element);
        return found != attributeOrders.end() ? &found->second : nullptr;
    }

    /// Gives `copy`, a fresh copy of the element `original`, its tag form.
    void CopyTagForm(const xmlNode* original, xmlNode* copy) {
        copy->extra = original->extra;
        if (const AttributeOrder* order = AttributeOrderOf(original))
            attributeOrders.insert_or_assign(copy, *order);
    }

    xmlDocPtr doc;
    std::unordered_map<const xmlNode*, std::uint8_t> gaps;
    AttributeOrders attributeOrders;
};

namespace detail {

using xmldom::XmlErrorArg;

/// A document with no content (what a new or failed document holds).
std::shared_ptr<DocTree> NewEmptyTree();

/// Lets go of `tree`, which a document no longer holds: an empty tree that
/// nothing else holds either is kept for the thread's next NewEmptyTree
/// rather than freed and made again.
void ReleaseTree(std::shared_ptr<DocTree> tree) noexcept;

/// The outcome of a parse: the tree, or null, the first error's text (with
/// where it stood) and that error.
struct ParseResult {
    std::shared_ptr<DocTree> tree;
    std::string error;
    LoadProblem problem;
};

/// Parses UTF-8 XML the DOM's way: entities expanded, white space-only text
/// dropped (gaps recorded), nothing external loaded, errors kept to itself.
ParseResult ParseDocument(std::string_view utf8);

/// Whether a start tag in `text` may carry more than `bound` attributes: at
/// some '<' that may open one, more than `bound` quoted values open
/// before the tag's end. Exact for a start tag, whatever the text around it;
/// it overcounts only where a comment, CDATA section, PI or literal holds
/// such a tag's text.
bool HasStartTagWithMoreAttributes(std::string_view text, std::size_t bound);

/// The comparisons libxml2 makes of the tokens of the enumerations that
/// attribute-list declarations in `text` write: n(n-1)/2 for each of n
/// tokens. Exact for the declarations of an internal subset; text elsewhere
/// that holds one adds to it.
std::size_t EnumerationComparisons(std::string_view text);

/// What one node that entity expansion adds costs its budget, besides its
/// text.
constexpr std::size_t kExpandedNodeCost = 16;

/// Expands the entity references left in a fresh parse, so that no
/// reference node remains; adjacent text is merged afterwards. The copies
/// keep the tag forms of their originals and take the namespaces in scope
/// where they stand, each declaration looked at taken from
/// `namespaceLookups`. False, with `problem` set, when the expansion would
/// exceed `budget` (bytes and nodes) or those lookups, nest too deep, or
/// meet a prefix not declared where it lands.
bool ExpandEntityReferences(DocTree& tree, std::size_t budget, std::size_t& namespaceLookups,
                            LoadProblem& problem);

/// How the namespaces of a copied element resolved.
enum class CopiedNamespaces { Resolved, UndeclaredPrefix, PastLookupLimit };

/// Gives `copy`, an element of a fresh copy of entity content spliced in
/// where its reference stood, the namespaces in scope there; `original` is
/// the element of the entity it copies. Each declaration looked at is taken
/// from `lookups`.
CopiedNamespaces ResolveCopiedNamespaces(xmlDocPtr doc, const xmlNode* original, xmlNode* copy,
                                         std::size_t& lookups);

/// Calls `visit(original, copy)` for each element of the list from `copy`, a
/// fresh copy (descendants included) of the list from `original`, parents
/// before their children; stops at the first call that returns false, and
/// returns whether none did.
template <typename Visit>
bool ForEachCopiedElement(const xmlNode* original, xmlNode* copy, Visit&& visit) {
    std::vector<std::pair<const xmlNode*, xmlNode*>> pending;
    for (; original != nullptr && copy != nullptr; original = original->next, copy = copy->next)
        pending.emplace_back(original, copy);
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        if (from->type != XML_ELEMENT_NODE || to->type != XML_ELEMENT_NODE)
            continue;
        if (!visit(from, to))
            return false;
        const xmlNode* fromChild = from->children;
        for (xmlNode* toChild = to->children; fromChild && toChild;
             fromChild = fromChild->next, toChild = toChild->next)
            pending.emplace_back(fromChild, toChild);
    }
    return true;
}

/// Merges adjacent text nodes and drops white space-only text outside
/// xml:space="preserve", marking the gaps in `tree`.
void NormaliseWhiteSpace(DocTree& tree);

/// The in-scope xml:space of an element given its parent's: true for
/// "preserve", false for "default", `inherited` otherwise.
bool PreservesSpace(const xmlNode* element, bool inherited);

/// Whether xml:space="preserve" is in scope for `node` (through its parents).
bool InPreservedScope(const xmlNode* node);

/// The value of an attribute: its text children joined.
std::string AttributeValue(const xmlAttr* attribute);

/// The node's text (see XmlNode::text).
std::string NodeText(const DocTree& tree, NodeRef node);

/// The node as mark-up (see XmlNode::xml).
std::string NodeMarkup(const DocTree& tree, NodeRef node);

/// The qualified name of an element or attribute as written.
std::string QualifiedName(const xmlNode* node);

/// Whether a node of this type is one a selection gives: libxml2's XPath
/// also walks nodes the DOM does not show (entity references, declarations).
inline bool IsExposed(xmlElementType type) noexcept {
    switch (type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_PI_NODE:
    case XML_COMMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DTD_NODE:
        return true;
    default:
        return false;
    }
}

/// Evaluates an XPath 1.0 expression with `context` as context node; raises
/// ComError(E_FAIL) for a syntax error, an undeclared prefix or a result that
/// is not a node-set, and ComError(E_OUTOFMEMORY) once `budget` (when given)
/// is spent. Document order.
std::vector<NodeRef> SelectNodes(DocTree& tree, NodeRef context, std::string_view expression,
                                 XPathBudget* budget = nullptr);

/// XML white space (space, tab, line feed, carriage return).
inline bool IsXmlSpace(unsigned char c) noexcept {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

/// A libxml2 string as a view; null is empty.
inline std::string_view View(const xmlChar* text) noexcept {
    return text ? std::string_view(reinterpret_cast<const char*>(text)) : std::string_view();
}

} // namespace detail
} // namespace xmldom

#endif // TESSMARK_INTERFACES_LIBXML2_XMLDOMTREE_H
