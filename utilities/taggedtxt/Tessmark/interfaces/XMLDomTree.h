// Internals of the XML DOM adapter, shared by its source files only: the
// parsed tree that a document and its nodes share, and the steps that build,
// read and query it. Everything here works in UTF-8, libxml2's own text.
#ifndef TESSMARK_INTERFACES_XMLDOMTREE_H
#define TESSMARK_INTERFACES_XMLDOMTREE_H

#include "XMLDom.h"

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xmldom {

/// A parsed document and what its load recorded. Every node handed out holds
/// the tree, so the libxml2 nodes stay valid while anything refers to them.
struct DocTree {
    /// Where white space-only text was dropped at load: just before a node, or
    /// after the last child of an element. text() joins the pieces on either
    /// side with one space.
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

    xmlDocPtr doc;
    std::unordered_map<const xmlNode*, std::uint8_t> gaps;
};

namespace detail {

/// A document with no content (what a new or failed document holds).
std::shared_ptr<DocTree> NewEmptyTree();

/// The outcome of a parse: the tree, or null and the first error's text.
struct ParseResult {
    std::shared_ptr<DocTree> tree;
    std::string error;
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

/// Expands the entity references left in a fresh parse, so that no
/// reference node remains; adjacent text is merged afterwards. False, with
/// `error` set, when the expansion would exceed `budget` (bytes and nodes) or
/// nest too deep.
bool ExpandEntityReferences(xmlDocPtr doc, std::size_t budget, std::string& error);

/// Gives the elements of `copy`, a fresh copy of the entity content list
/// `original` spliced in where its reference stood, the namespaces in scope
/// there. False when a prefix they were written with is not declared there.
bool ResolveEntityNamespaces(xmlDocPtr doc, const xmlNode* original, xmlNode* copy);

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
std::string NodeMarkup(NodeRef node);

/// The qualified name of an element or attribute as written.
std::string QualifiedName(const xmlNode* node);

/// Evaluates an XPath 1.0 expression with `context` as context node; raises
/// ComError(E_FAIL) for a syntax error, an undeclared prefix or a result that
/// is not a node-set. Document order.
std::vector<NodeRef> SelectNodes(DocTree& tree, NodeRef context, std::string_view expression);

/// The test hook's verdict for `operation`: a failure code, or S_OK.
HRESULT InjectedFault(const char* operation) noexcept;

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

#endif // TESSMARK_INTERFACES_XMLDOMTREE_H
