// The DOM adapter's objects: documents, nodes, attribute maps and node lists
// over the shared libxml2 tree, with the DOM's raise-or-return conventions.
#include "xmldom/XMLDom.h"

#include "xmldom/XMLDomCalls.h"
#include "xmldom/libxml2/XMLDomTree.h"

#include <tessmark/TessmarkText.h>

#include <libxml/parser.h>

#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace xmldom {
namespace {

using detail::Raising;
using detail::Returning;

template <typename T, typename... Args> ComPtr<T> MakeCounted(Args&&... args) {
    // The object starts with the one reference the holder adopts.
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Under AddressSanitizer every block goes back to the heap at once, so that
// a use after release is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define TESSMARK_KEEP_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSMARK_KEEP_BLOCKS 0
#endif
#endif
#ifndef TESSMARK_KEEP_BLOCKS
#define TESSMARK_KEEP_BLOCKS 1
#endif

// Blocks of the small counted objects, kept per thread for reuse. Larger
// objects (documents) go to the global heap.
class BlockCache {
public:
    static constexpr std::size_t kBlockSize = 64;
    static constexpr std::size_t kMaxKept = TESSMARK_KEEP_BLOCKS ? 4096 : 0;

    ~BlockCache() {
        while (Block* block = freeBlocks) {
            freeBlocks = block->next;
            ::operator delete(block);
        }
    }
    void* Take() {
        if (Block* block = freeBlocks) {
            freeBlocks = block->next;
            --keptCount;
            return block;
        }
        return ::operator new(kBlockSize);
    }
    void Give(void* memory) noexcept {
        if (keptCount >= kMaxKept) {
            ::operator delete(memory);
            return;
        }
        auto* block = static_cast<Block*>(memory);
        block->next = freeBlocks;
        freeBlocks = block;
        ++keptCount;
    }

private:
    struct Block {
        Block* next;
    };
    Block* freeBlocks = nullptr;
    std::size_t keptCount = 0;
};

thread_local BlockCache blockCache;

xmlNode* AsNode(NodeRef ref) {
    return ref.namespaceDecl ? nullptr : static_cast<xmlNode*>(ref.ptr);
}

xmlElementType TypeOf(NodeRef ref) {
    return ref.namespaceDecl ? XML_NAMESPACE_DECL : static_cast<xmlNode*>(ref.ptr)->type;
}

std::u16string ToUtf16(std::string_view utf8) {
    return tessmark::ToUtf16(utf8);
}

// For "xmlns" an empty prefix, for "xmlns:p" the prefix; nothing for other
// names (and for "xmlns:" itself, which declares nothing).
std::optional<std::string_view> DeclaredPrefix(std::string_view name) {
    if (name == "xmlns")
        return std::string_view();
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:")
        return name.substr(6);
    return std::nullopt;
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

static_assert(sizeof(XmlNode) <= BlockCache::kBlockSize &&
                  sizeof(XmlNamedNodeMap) <= BlockCache::kBlockSize &&
                  sizeof(XmlNodeList) <= BlockCache::kBlockSize,
              "nodes, attribute maps and node lists fit a kept block");

void* RefCounted::operator new(std::size_t size) {
    return size <= BlockCache::kBlockSize ? blockCache.Take() : ::operator new(size);
}

void RefCounted::operator delete(void* block, std::size_t size) noexcept {
    if (size <= BlockCache::kBlockSize)
        blockCache.Give(block);
    else
        ::operator delete(block);
}

// ---- XmlNode ---------------------------------------------------------------

XmlNode::XmlNode(std::shared_ptr<DocTree> tree, NodeRef node) noexcept
    : sharedTree(std::move(tree)), nodeRef(node) {}

XmlNode::~XmlNode() = default;

std::int32_t XmlNode::nodeType() {
    return Raising("nodeType", [&]() -> std::int32_t {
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

std::u16string XmlNode::nodeName() {
    return Raising("nodeName", [&] {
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
        switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            return ToUtf16(detail::QualifiedName(node));
        case XML_TEXT_NODE:
            return std::u16string(u"#text");
        case XML_CDATA_SECTION_NODE:
            return std::u16string(u"#cdata-section");
        case XML_COMMENT_NODE:
            return std::u16string(u"#comment");
        case XML_DOCUMENT_NODE:
            return std::u16string(u"#document");
        default:
            return ToUtf16(detail::View(node->name)); // PI target, doctype name
        }
    });
}

ComPtr<XmlNode> XmlNode::firstChild() {
    return Raising("firstChild", [&] {
        ComPtr<XmlNode> child;
        xmlElementType type = TypeOf(nodeRef);
        if (type == XML_ELEMENT_NODE || type == XML_DOCUMENT_NODE || type == XML_ATTRIBUTE_NODE) {
            if (xmlNode* first = AsNode(nodeRef)->children)
                child = MakeCounted<XmlNode>(sharedTree, NodeRef{first, false});
        }
        return child;
    });
}

ComPtr<XmlNode> XmlNode::nextSibling() {
    return Raising("nextSibling", [&] {
        ComPtr<XmlNode> sibling;
        xmlElementType type = TypeOf(nodeRef);
        if (type != XML_ATTRIBUTE_NODE && type != XML_NAMESPACE_DECL && type != XML_DOCUMENT_NODE) {
            if (xmlNode* next = AsNode(nodeRef)->next)
                sibling = MakeCounted<XmlNode>(sharedTree, NodeRef{next, false});
        }
        return sibling;
    });
}

ComPtr<XmlNamedNodeMap> XmlNode::attributes() {
    return Raising("attributes", [&] {
        ComPtr<XmlNamedNodeMap> map;
        if (TypeOf(nodeRef) == XML_ELEMENT_NODE)
            map = MakeCounted<XmlNamedNodeMap>(sharedTree, nodeRef.ptr);
        return map;
    });
}

std::u16string XmlNode::text() {
    return Raising("text", [&] { return ToUtf16(detail::NodeText(*sharedTree, nodeRef)); });
}

HRESULT XmlNode::getText(std::u16string& out) noexcept {
    return Returning("text", [&] {
        out = ToUtf16(detail::NodeText(*sharedTree, nodeRef));
        return S_OK;
    });
}

std::u16string XmlNode::xml() {
    return Raising("xml", [&] { return ToUtf16(detail::NodeMarkup(*sharedTree, nodeRef)); });
}

HRESULT XmlNode::getXml(std::u16string& out) noexcept {
    return Returning("xml", [&] {
        out = ToUtf16(detail::NodeMarkup(*sharedTree, nodeRef));
        return S_OK;
    });
}

ComPtr<XmlNodeList> XmlNode::selectNodes(std::u16string_view expression) {
    return Raising("selectNodes", [&] {
        std::vector<NodeRef> nodes =
            detail::SelectNodes(*sharedTree, nodeRef, tessmark::ToUtf8(expression));
        return MakeCounted<XmlNodeList>(sharedTree, std::move(nodes));
    });
}

// ---- XmlDocument -----------------------------------------------------------

// Parses well-formed UTF-8 into `document`, replacing what it held.
struct DocumentAccess {
    static bool Load(XmlDocument& document, std::string_view utf8) {
        detail::ParseResult result = detail::ParseDocument(utf8);
        const bool parsed = result.tree != nullptr;
        std::shared_ptr<DocTree> tree = parsed ? std::move(result.tree) : detail::NewEmptyTree();
        document.sharedTree = std::move(tree);
        document.nodeRef = NodeRef{document.sharedTree->doc, false};
        document.parseError = std::move(result.error);
        return parsed;
    }
};

XmlDocument::XmlDocument(std::shared_ptr<DocTree> tree, NodeRef document) noexcept
    : XmlNode(std::move(tree), document) {}

XmlDocument::~XmlDocument() = default;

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

ComPtr<XmlNode> XmlDocument::documentElement() {
    return Raising("documentElement", [&] {
        ComPtr<XmlNode> root;
        if (xmlNode* element = xmlDocGetRootElement(sharedTree->doc))
            root = MakeCounted<XmlNode>(sharedTree, NodeRef{element, false});
        return root;
    });
}

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    Raising("setProperty", [&] {
        if (name != u"SelectionLanguage" || (value != u"XPath" && value != u"XSLPattern"))
            throw ComError(E_FAIL, "unsupported property or value");
        selectionName = value;
    });
}

HRESULT CreateXmlDocument(ComPtr<XmlDocument>& out) noexcept {
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        // libxml2's one-time start-up, before the first document; racing
        // first calls must not run it twice.
        static std::once_flag initialised;
        std::call_once(initialised, [] { xmlInitParser(); });
        std::shared_ptr<DocTree> tree = detail::NewEmptyTree();
        const NodeRef document{tree->doc, false};
        out = MakeCounted<XmlDocument>(std::move(tree), document);
        return S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNamedNodeMap::XmlNamedNodeMap(std::shared_ptr<DocTree> tree, void* map) noexcept
    : sharedTree(std::move(tree)), mapRef(map) {}

XmlNamedNodeMap::~XmlNamedNodeMap() = default;

ComPtr<XmlNode> XmlNamedNodeMap::getNamedItem(std::u16string_view name) {
    return Raising("getNamedItem", [&] {
        ComPtr<XmlNode> item;
        std::string wanted = tessmark::ToUtf8(name);
        auto* element = static_cast<xmlNode*>(mapRef); // the element owning the attributes
        if (auto declaration = DeclaredPrefix(wanted)) {
            for (xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
                if (ns->prefix == nullptr ? declaration->empty()
                                          : detail::View(ns->prefix) == *declaration)
                    return MakeCounted<XmlNode>(sharedTree, NodeRef{ns, true});
            }
        }
        for (xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            auto* node = reinterpret_cast<xmlNode*>(attribute);
            if (detail::QualifiedName(node) == wanted)
                return MakeCounted<XmlNode>(sharedTree, NodeRef{node, false});
        }
        return item;
    });
}

// ---- XmlNodeList -----------------------------------------------------------

XmlNodeList::XmlNodeList(std::shared_ptr<DocTree> tree, std::vector<NodeRef> nodes) noexcept
    : sharedTree(std::move(tree)), selected(std::move(nodes)) {}

XmlNodeList::~XmlNodeList() = default;

HRESULT XmlNodeList::length(std::int32_t* out) noexcept {
    return Returning("length", [&] {
        if (out == nullptr)
            return E_POINTER;
        *out = static_cast<std::int32_t>(selected.size());
        return S_OK;
    });
}

HRESULT XmlNodeList::item(std::int32_t index, ComPtr<XmlNode>& out) noexcept {
    out = nullptr;
    return Returning("item", [&] {
        if (index < 0 || static_cast<std::size_t>(index) >= selected.size())
            return S_FALSE;
        out = MakeCounted<XmlNode>(sharedTree, selected[static_cast<std::size_t>(index)]);
        return S_OK;
    });
}

} // namespace xmldom
