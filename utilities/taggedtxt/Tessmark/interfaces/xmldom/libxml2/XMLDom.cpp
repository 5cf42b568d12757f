// The DOM adapter's documents over the shared libxml2 tree, and the node,
// attribute-map and node-list values that point into it, with the DOM's
// raise-or-return conventions. A value is a pointer into the tree and the
// tree it belongs to; nothing here counts references per node.
#include "xmldom/XMLDom.h"

#include "xmldom/XMLDomCalls.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <tessmark/TessmarkText.h>

#include <libxml/parser.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace xmldom {
namespace {

using detail::Raising;
using detail::Returning;

xmlNode* AsNode(NodeRef ref) {
    return ref.namespaceDecl ? nullptr : static_cast<xmlNode*>(ref.ptr);
}

xmlElementType TypeOf(NodeRef ref) {
    return ref.namespaceDecl ? XML_NAMESPACE_DECL : static_cast<xmlNode*>(ref.ptr)->type;
}

std::u16string ToUtf16(std::string_view utf8) {
    return tessmark::ToUtf16(utf8);
}

// Appends UTF-8 `text` to `out` as UTF-16.
void AppendUtf16(std::string_view utf8, std::u16string& out) {
    if (out.empty()) {
        out = tessmark::ToUtf16(utf8);
        return;
    }
    out += tessmark::ToUtf16(utf8);
}

// Whether UTF-8 `utf8`, the well-formed text of a name in the tree, reads as
// `utf16`, compared code point by code point without a copy of either.
bool SameDecodedText(std::string_view utf8, std::u16string_view utf16) noexcept {
    const auto* at = reinterpret_cast<const unsigned char*>(utf8.data());
    const unsigned char* const end = at + utf8.size();
    std::size_t unit = 0;
    while (at < end) {
        std::uint32_t codePoint = *at;
        int continuation = 0;
        if (codePoint >= 0xF0) {
            codePoint &= 0x07u;
            continuation = 3;
        } else if (codePoint >= 0xE0) {
            codePoint &= 0x0Fu;
            continuation = 2;
        } else if (codePoint >= 0xC0) {
            codePoint &= 0x1Fu;
            continuation = 1;
        }
        ++at;
        for (; continuation > 0 && at < end; --continuation, ++at)
            codePoint = (codePoint << 6) | (*at & 0x3Fu);
        if (codePoint < 0x10000) {
            if (unit >= utf16.size() || utf16[unit] != codePoint)
                return false;
            ++unit;
        } else {
            codePoint -= 0x10000;
            if (unit + 1 >= utf16.size() || utf16[unit] != 0xD800 + (codePoint >> 10) ||
                utf16[unit + 1] != 0xDC00 + (codePoint & 0x3FFu))
                return false;
            unit += 2;
        }
    }
    return unit == utf16.size();
}

// Whether `name`, a name in the tree (UTF-8 up to its NUL; null for none),
// reads as `utf16`. Names are nearly always ASCII: those are compared a byte
// to a unit without measuring them first, and most comparisons end at the
// first character.
bool SameText(const xmlChar* name, std::u16string_view utf16) noexcept {
    if (name == nullptr)
        return utf16.empty();
    std::size_t at = 0;
    for (; at < utf16.size(); ++at) {
        const unsigned char c = name[at];
        if (c >= 0x80)
            return SameDecodedText(detail::View(name + at), utf16.substr(at));
        // A NUL ends the name, and no name holds one.
        if (c == 0 || c != utf16[at])
            return false;
    }
    return name[at] == 0;
}

// Whether the qualified name of `node` (an element or attribute), as
// written, is `name`.
bool HasQualifiedName(const xmlNode* node, std::u16string_view name) noexcept {
    // Elements and attributes keep their namespace at the same place.
    const xmlNs* ns =
        node->type == XML_ATTRIBUTE_NODE ? reinterpret_cast<const xmlAttr*>(node)->ns : node->ns;
    if (ns != nullptr && ns->prefix != nullptr) {
        // A prefix holds no ':', so the name splits at its first one.
        const std::size_t colon = name.find(u':');
        return colon != std::u16string_view::npos && SameText(ns->prefix, name.substr(0, colon)) &&
               SameText(node->name, name.substr(colon + 1));
    }
    return SameText(node->name, name);
}

// Whether `text` is UTF-8 as the standard defines it: no stray or missing
// continuation bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsWellFormedUtf8(std::string_view text) noexcept {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        // Eight ASCII bytes at a time, the common case of mark-up.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word & 0x8080808080808080u)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high)
            return false;
        for (std::size_t i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF)
                return false;
        }
        p += length;
    }
    return true;
}

} // namespace

// ---- XmlNode ---------------------------------------------------------------

std::int32_t XmlNode::nodeType() const {
    return Raising("nodeType", [&]() -> std::int32_t {
        if (!*this)
            return 0;
        switch (TypeOf(nodeRef)) {
        case XML_ELEMENT_NODE:
            return NODE_ELEMENT;
        case XML_ATTRIBUTE_NODE:
        case XML_NAMESPACE_DECL:
            return NODE_ATTRIBUTE;
        case XML_TEXT_NODE:
            return NODE_TEXT;
        case XML_CDATA_SECTION_NODE:
            return NODE_CDATA_SECTION;
        case XML_PI_NODE:
            return NODE_PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE:
            return NODE_COMMENT;
        case XML_DOCUMENT_NODE:
            return NODE_DOCUMENT;
        case XML_DTD_NODE:
            return NODE_DOCUMENT_TYPE;
        default:
            throw ComError(E_FAIL, "unsupported node type");
        }
    });
}

namespace {

// The fixed names of the nodes that have no name of their own; null for the
// others.
const char16_t* FixedName(xmlElementType type) noexcept {
    switch (type) {
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_DOCUMENT_NODE:
        return u"#document";
    default:
        return nullptr;
    }
}

} // namespace

std::u16string XmlNode::nodeName() const {
    return Raising("nodeName", [&] {
        if (!*this)
            return std::u16string();
        if (nodeRef.namespaceDecl) {
            const auto* ns = static_cast<const xmlNs*>(nodeRef.ptr);
            std::string name = "xmlns";
            if (ns->prefix != nullptr) {
                name += ':';
                name += detail::View(ns->prefix);
            }
            return ToUtf16(name);
        }
        const xmlNode* node = AsNode(nodeRef);
        if (const char16_t* fixed = FixedName(node->type))
            return std::u16string(fixed);
        if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
            return ToUtf16(detail::QualifiedName(node));
        return ToUtf16(detail::View(node->name)); // PI target, doctype name
    });
}

bool XmlNode::hasName(std::u16string_view name) const {
    return Raising("nodeName", [&] {
        if (!*this)
            return name.empty();
        if (nodeRef.namespaceDecl) {
            const auto* ns = static_cast<const xmlNs*>(nodeRef.ptr);
            constexpr std::u16string_view kXmlns = u"xmlns";
            if (name.substr(0, kXmlns.size()) != kXmlns)
                return false;
            const std::u16string_view rest = name.substr(kXmlns.size());
            if (ns->prefix == nullptr)
                return rest.empty();
            return !rest.empty() && rest.front() == u':' && SameText(ns->prefix, rest.substr(1));
        }
        const xmlNode* node = AsNode(nodeRef);
        if (const char16_t* fixed = FixedName(node->type))
            return name == fixed;
        if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE)
            return HasQualifiedName(node, name);
        return SameText(node->name, name);
    });
}

XmlNode XmlNode::firstChild() const {
    return Raising("firstChild", [&] {
        if (!*this)
            return XmlNode();
        const xmlElementType type = TypeOf(nodeRef);
        if (type == XML_ELEMENT_NODE || type == XML_DOCUMENT_NODE || type == XML_ATTRIBUTE_NODE) {
            if (xmlNode* first = AsNode(nodeRef)->children)
                return XmlNode(treeRef, NodeRef{first, false});
        }
        return XmlNode();
    });
}

XmlNode XmlNode::nextSibling() const {
    return Raising("nextSibling", [&] {
        if (!*this)
            return XmlNode();
        const xmlElementType type = TypeOf(nodeRef);
        if (type != XML_ATTRIBUTE_NODE && type != XML_NAMESPACE_DECL && type != XML_DOCUMENT_NODE) {
            if (xmlNode* next = AsNode(nodeRef)->next)
                return XmlNode(treeRef, NodeRef{next, false});
        }
        return XmlNode();
    });
}

XmlNamedNodeMap XmlNode::attributes() const {
    return Raising("attributes", [&] {
        if (*this && TypeOf(nodeRef) == XML_ELEMENT_NODE)
            return XmlNamedNodeMap(treeRef, nodeRef.ptr);
        return XmlNamedNodeMap();
    });
}

std::u16string XmlNode::text() const {
    return Raising("text", [&] {
        return *this ? ToUtf16(detail::NodeText(*treeRef, nodeRef)) : std::u16string();
    });
}

HRESULT XmlNode::appendText(std::u16string& out) const noexcept {
    return Returning("text", [&] {
        if (!*this)
            return S_OK;
        const std::size_t before = out.size();
        try {
            const xmlElementType type = TypeOf(nodeRef);
            const xmlNode* node = AsNode(nodeRef);
            // Character data, and an attribute value of one piece, are read
            // in place.
            if (type == XML_ATTRIBUTE_NODE && node->children != nullptr &&
                node->children->next == nullptr)
                node = node->children;
            if (node != nullptr &&
                (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE))
                AppendUtf16(detail::View(node->content), out);
            else
                AppendUtf16(detail::NodeText(*treeRef, nodeRef), out);
        } catch (...) {
            out.resize(before);
            throw;
        }
        return S_OK;
    });
}

HRESULT XmlNode::getText(std::u16string& out) const noexcept {
    out.clear();
    return appendText(out);
}

std::u16string XmlNode::xml() const {
    return Raising("xml", [&] {
        return *this ? ToUtf16(detail::NodeMarkup(*treeRef, nodeRef)) : std::u16string();
    });
}

HRESULT XmlNode::getXml(std::u16string& out) const noexcept {
    return Returning("xml", [&] {
        out = *this ? ToUtf16(detail::NodeMarkup(*treeRef, nodeRef)) : std::u16string();
        return S_OK;
    });
}

namespace {

// The nodes `expression` selects from `context`, the expression handed over
// as UTF-8: an ASCII one (as selects nearly always are) of up to kOnStack
// units narrowed on the stack, any other converted.
std::vector<NodeRef> SelectFrom(DocTree& tree, NodeRef context, std::u16string_view expression,
                                XPathBudget* budget) {
    constexpr std::size_t kOnStack = 256;
    if (expression.size() <= kOnStack &&
        std::all_of(expression.begin(), expression.end(), [](char16_t c) { return c < 0x80; })) {
        char narrow[kOnStack];
        std::transform(expression.begin(), expression.end(), narrow,
                       [](char16_t c) { return static_cast<char>(c); });
        return detail::SelectNodes(tree, context, std::string_view(narrow, expression.size()),
                                   budget);
    }
    return detail::SelectNodes(tree, context, tessmark::ToUtf8(expression), budget);
}

} // namespace

XmlNodeList XmlNode::selectNodes(std::u16string_view expression) const {
    return Raising("selectNodes", [&] {
        if (!*this)
            return XmlNodeList();
        return XmlNodeList(treeRef, SelectFrom(*treeRef, nodeRef, expression, nullptr));
    });
}

XmlNodeList XmlNode::selectNodes(std::u16string_view expression, XPathBudget& budget) const {
    return Raising("selectNodes", [&] {
        if (!*this)
            return XmlNodeList();
        return XmlNodeList(treeRef, SelectFrom(*treeRef, nodeRef, expression, &budget));
    });
}

// ---- XmlTree ---------------------------------------------------------------

XmlTree::~XmlTree() = default;

XmlNode XmlTree::document() const {
    return tree ? XmlNode(tree.get(), NodeRef{tree->doc, false}) : XmlNode();
}

XmlNode XmlTree::documentElement() const {
    return Raising("documentElement", [&] {
        if (tree) {
            if (xmlNode* element = xmlDocGetRootElement(tree->doc))
                return XmlNode(tree.get(), NodeRef{element, false});
        }
        return XmlNode();
    });
}

// ---- XmlDocument -----------------------------------------------------------

// Parses well-formed UTF-8 into `document`, replacing what it held.
struct DocumentAccess {
    static bool Load(XmlDocument& document, std::string_view utf8) {
        detail::ParseResult result = detail::ParseDocument(utf8);
        const bool parsed = result.tree != nullptr;
        std::shared_ptr<DocTree> tree = parsed ? std::move(result.tree) : detail::NewEmptyTree();
        detail::ReleaseTree(std::exchange(document.sharedTree, std::move(tree)));
        document.parseError = std::move(result.error);
        return parsed;
    }
    static XmlTree Hold(std::shared_ptr<DocTree> tree) noexcept {
        XmlTree hold;
        hold.tree = std::move(tree);
        return hold;
    }
};

XmlDocument::XmlDocument(std::shared_ptr<DocTree> tree) noexcept : sharedTree(std::move(tree)) {}

XmlDocument::~XmlDocument() = default;

XmlTree XmlDocument::tree() const {
    return DocumentAccess::Hold(sharedTree);
}

XmlNode XmlDocument::node() const noexcept {
    return XmlNode(sharedTree.get(), NodeRef{sharedTree->doc, false});
}

XmlNode XmlDocument::documentElement() const {
    return Raising("documentElement", [&] {
        if (xmlNode* element = xmlDocGetRootElement(sharedTree->doc))
            return XmlNode(sharedTree.get(), NodeRef{element, false});
        return XmlNode();
    });
}

XmlNodeList XmlDocument::selectNodes(std::u16string_view expression) const {
    return node().selectNodes(expression);
}

bool XmlDocument::loadXML(const char16_t* text) {
    return Raising("loadXML", [&] {
        // Unpaired surrogates arrive as U+FFFD, a character XML allows.
        return DocumentAccess::Load(*this, text ? tessmark::ToUtf8(text) : std::string());
    });
}

bool XmlDocument::loadXML(std::string_view utf8) {
    return Raising("loadXML", [&] {
        if (IsWellFormedUtf8(utf8))
            return DocumentAccess::Load(*this, utf8);
        return DocumentAccess::Load(*this, tessmark::ToUtf8(tessmark::ToUtf16(utf8)));
    });
}

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    Raising("setProperty", [&] {
        if (name != u"SelectionLanguage" || (value != u"XPath" && value != u"XSLPattern"))
            throw ComError(E_FAIL, "unsupported property or value");
        selectionName = value;
    });
}

HRESULT CreateXmlDocument(tessmark::ComPtr<XmlDocument>& out) noexcept {
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        // libxml2's one-time start-up, before the first document; racing
        // first calls must not run it twice.
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        out = tessmark::ComPtr<XmlDocument>::adopt(new XmlDocument(detail::NewEmptyTree()));
        return S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNode XmlNamedNodeMap::getNamedItem(std::u16string_view name) const {
    return Raising("getNamedItem", [&] {
        auto* element = static_cast<xmlNode*>(elementRef);
        if (element == nullptr)
            return XmlNode();
        constexpr std::u16string_view kXmlns = u"xmlns";
        if (name.substr(0, kXmlns.size()) == kXmlns) {
            const std::u16string_view rest = name.substr(kXmlns.size());
            // "xmlns" names the default declaration, "xmlns:p" that of p
            // ("xmlns:" declares nothing).
            if (rest.empty() || (rest.front() == u':' && rest.size() > 1)) {
                const std::u16string_view prefix = rest.empty() ? rest : rest.substr(1);
                for (xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
                    if (ns->prefix == nullptr ? prefix.empty() : SameText(ns->prefix, prefix))
                        return XmlNode(treeRef, NodeRef{ns, true});
                }
            }
        }
        for (xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            auto* node = reinterpret_cast<xmlNode*>(attribute);
            if (HasQualifiedName(node, name))
                return XmlNode(treeRef, NodeRef{node, false});
        }
        return XmlNode();
    });
}

} // namespace xmldom
