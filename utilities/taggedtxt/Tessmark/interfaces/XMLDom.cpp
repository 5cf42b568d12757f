// The DOM adapter's objects: documents, nodes, attribute maps and node lists
// over the shared libxml2 tree, with the DOM's raise-or-return conventions.
#include "XMLDom.h"

#include "XMLDomTree.h"
#include "platform/ComRuntime.h"
#include "platform/TextConversion.h"
#include "utilities/taggedtxt/Tessmark/CallGuard.h"

#include <new>
#include <optional>
#include <utility>

namespace xmldom {
namespace {

// Implements the DOM objects as light wrappers: each pairs a reference into the libxml2 tree with
// a shared hold on the whole DocTree, so a wrapper stays usable after the document that made it is
// released or reloaded. Public operations run their work through Raising, which throws ComError,
// or Returning, which hands back a result code; both ask the test hook first. Navigation and
// queries create new counted wrappers over the same tree, while text and mark-up are read by the
// detail functions in UTF-8 and converted to UTF-16 on the way out.
std::atomic<FaultHook> faultHook{nullptr};

// Raising operations: the test hook first, then the work; a failed
// allocation raises E_OUTOFMEMORY like any other DOM failure.
template <typename Work> auto Raising(const char* operation, Work&& work) {
    // This check sits outside the try, so an injected code reaches the caller unchanged and the
    // work never starts.
    if (HRESULT hr = detail::InjectedFault(operation); hr < 0)
        throw ComError(hr, std::string("injected fault: ") + operation);
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // Only allocation failure is translated; a ComError thrown by the work passes through with
        // its own code.
        throw ComError(E_OUTOFMEMORY, "out of memory");
    }
}

// Code-returning operations: nothing escapes, as at the module's boundary.
template <typename Work> HRESULT Returning(const char* operation, Work&& work) noexcept {
    // An injected failure returns before the work, so an output that only the work assigns keeps
    // its old value.
    if (HRESULT hr = detail::InjectedFault(operation); hr < 0)
        return hr;
    return CallGuarded(std::forward<Work>(work));
}

template <typename T, typename... Args> ComPtr<T> MakeCounted(Args&&... args) {
    // The object starts with the one reference the holder adopts.
    return ComPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

// A namespace declaration is an xmlNs, a different struct with no child list, so the cast would
// read the wrong fields. Callers rule that kind out before they use the result.
xmlNode* AsNode(NodeRef ref) {
    return ref.namespaceDecl ? nullptr : static_cast<xmlNode*>(ref.ptr);
}

// The flag settles namespace declarations without touching the pointer. For the rest one cast
// serves, because libxml2 gives elements, attributes and documents the same leading fields, the
// type among them.
xmlElementType TypeOf(NodeRef ref) {
    return ref.namespaceDecl ? XML_NAMESPACE_DECL : static_cast<xmlNode*>(ref.ptr)->type;
}

std::u16string ToUtf16(std::string_view utf8) {
    return platform::Utf8ToUtf16(utf8);
}

// For "xmlns" an empty prefix, for "xmlns:p" the prefix; nothing for other
// names (and for "xmlns:" itself, which declares nothing).
std::optional<std::string_view> DeclaredPrefix(std::string_view name) {
    if (name == "xmlns")
        return std::string_view();
    // "xmlns:p" has 7 characters and yields "p"; "xmlns:" has exactly 6 and falls through to
    // nothing. The view points into `name`, which must outlive it.
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:")
        return name.substr(6);
    return std::nullopt;
}

} // namespace

HRESULT detail::InjectedFault(const char* operation) noexcept {
    // The pointer is read once into a local, so the null test and the call use the same hook even
    // if another thread removes it in between.
    FaultHook hook = faultHook.load(std::memory_order_relaxed);
    if (hook == nullptr) [[likely]]
        return S_OK;
    HRESULT hr = hook(operation);
    // Success codes from the hook, S_FALSE included, become S_OK: a hook can make an operation
    // fail but cannot alter its success result.
    return hr < 0 ? hr : S_OK;
}

void SetFaultHookForTesting(FaultHook hook) noexcept {
    faultHook.store(hook);
}

// ---- XmlNode ---------------------------------------------------------------

XmlNode::XmlNode(std::shared_ptr<DocTree> tree, NodeRef node) noexcept
    : tree_(std::move(tree)), node_(node) {}

XmlNode::~XmlNode() = default;

std::int32_t XmlNode::nodeType() {
    return Raising("nodeType", [&]() -> std::int32_t {
        switch (TypeOf(node_)) {
        case XML_ELEMENT_NODE:
            return NODE_ELEMENT;
        case XML_ATTRIBUTE_NODE:
        // libxml2 keeps namespace declarations apart from attributes, but the DOM shows both as
        // attributes; nodeName and getNamedItem follow the same rule.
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
        if (node_.namespaceDecl) {
            const auto* ns = static_cast<const xmlNs*>(node_.ptr);
            std::string name = "xmlns";
            if (ns->prefix != nullptr) {
                name += ':';
                name += detail::View(ns->prefix);
            }
            return ToUtf16(name);
        }
        const xmlNode* node = AsNode(node_);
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
        xmlElementType type = TypeOf(node_);
        // An attribute's children are the nodes holding its value. Other kinds, a document type
        // among them, report no child even if libxml2 links something below them.
        if (type == XML_ELEMENT_NODE || type == XML_DOCUMENT_NODE || type == XML_ATTRIBUTE_NODE) {
            if (xmlNode* first = AsNode(node_)->children)
                child = MakeCounted<XmlNode>(tree_, NodeRef{first, false});
        }
        return child;
    });
}

ComPtr<XmlNode> XmlNode::nextSibling() {
    return Raising("nextSibling", [&] {
        ComPtr<XmlNode> sibling;
        xmlElementType type = TypeOf(node_);
        // libxml2 chains an element's attributes through `next`, but in the DOM an attribute has
        // no siblings, so that link must not be followed here.
        if (type != XML_ATTRIBUTE_NODE && type != XML_NAMESPACE_DECL && type != XML_DOCUMENT_NODE) {
            if (xmlNode* next = AsNode(node_)->next)
                sibling = MakeCounted<XmlNode>(tree_, NodeRef{next, false});
        }
        return sibling;
    });
}

ComPtr<XmlNamedNodeMap> XmlNode::attributes() {
    return Raising("attributes", [&] {
        ComPtr<XmlNamedNodeMap> map;
        // An element without attributes still gets a map, an empty one; null means the node is not
        // an element.
        if (TypeOf(node_) == XML_ELEMENT_NODE)
            map = MakeCounted<XmlNamedNodeMap>(tree_, node_.ptr);
        return map;
    });
}

std::u16string XmlNode::text() {
    return Raising("text", [&] { return ToUtf16(detail::NodeText(*tree_, node_)); });
}

HRESULT XmlNode::getText(std::u16string& out) noexcept {
    return Returning("text", [&] {
        // The new string is complete before it is assigned, so a failed read or conversion leaves
        // `out` as it was.
        out = ToUtf16(detail::NodeText(*tree_, node_));
        return S_OK;
    });
}

std::u16string XmlNode::xml() {
    return Raising("xml", [&] { return ToUtf16(detail::NodeMarkup(*tree_, node_)); });
}

HRESULT XmlNode::getXml(std::u16string& out) noexcept {
    return Returning("xml", [&] {
        out = ToUtf16(detail::NodeMarkup(*tree_, node_));
        return S_OK;
    });
}

ComPtr<XmlNodeList> XmlNode::selectNodes(std::u16string_view expression) {
    return Raising("selectNodes", [&] {
        std::vector<NodeRef> nodes =
            detail::SelectNodes(*tree_, node_, platform::Utf16ToUtf8(expression));
        // The list stores bare node references, which stay valid only because it also takes a hold
        // on the tree.
        return MakeCounted<XmlNodeList>(tree_, std::move(nodes));
    });
}

// ---- XmlDocument -----------------------------------------------------------

XmlDocument::XmlDocument() : XmlNode(detail::NewEmptyTree(), NodeRef{}) {
    // The base is built with an empty reference because the document pointer is known only once
    // the tree exists.
    node_ = NodeRef{tree_->doc, false};
}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::loadXML(const char16_t* text) {
    return Raising("loadXML", [&] {
        // Unpaired surrogates arrive as U+FFFD, a character XML allows.
        std::string utf8 = text ? platform::Utf16ToUtf8(text) : std::string();
        detail::ParseResult result = detail::ParseDocument(utf8);
        // This must be read before the move below, which empties result.tree.
        bool parsed = result.tree != nullptr;
        std::shared_ptr<DocTree> tree = parsed ? std::move(result.tree) : detail::NewEmptyTree();
        // Conversion, parsing and the fallback empty tree all come before this point, so if one of
        // them raises, the document keeps its old content. From here tree_ and node_ must change
        // together, since the old tree may be freed as soon as tree_ lets go of it. Nodes handed
        // out earlier keep the old tree alive through their own hold.
        tree_ = std::move(tree);
        node_ = NodeRef{tree_->doc, false};
        parseError_ = std::move(result.error);
        return parsed;
    });
}

ComPtr<XmlNode> XmlDocument::documentElement() {
    return Raising("documentElement", [&] {
        ComPtr<XmlNode> root;
        // Comments and processing instructions ahead of the root are passed over, unlike with
        // firstChild, which returns whatever comes first.
        if (xmlNode* element = xmlDocGetRootElement(tree_->doc))
            root = MakeCounted<XmlNode>(tree_, NodeRef{element, false});
        return root;
    });
}

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    Raising("setProperty", [&] {
        // Names and values are compared exactly, case included, and a rejected pair leaves the
        // stored language unchanged.
        if (name != u"SelectionLanguage" || (value != u"XPath" && value != u"XSLPattern"))
            throw ComError(E_FAIL, "unsupported property or value");
        selectionLanguage_ = value;
    });
}

HRESULT CreateXmlDocument(ComPtr<XmlDocument>& out) noexcept {
    // Cleared ahead of the guarded work, so the caller sees null after any failure, an injected
    // one included.
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        platform::InitializeApartment();
        out = MakeCounted<XmlDocument>();
        return S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNamedNodeMap::XmlNamedNodeMap(std::shared_ptr<DocTree> tree, void* element) noexcept
    : tree_(std::move(tree)), element_(element) {}

XmlNamedNodeMap::~XmlNamedNodeMap() = default;

ComPtr<XmlNode> XmlNamedNodeMap::getNamedItem(std::u16string_view name) {
    return Raising("getNamedItem", [&] {
        ComPtr<XmlNode> item;
        std::string wanted = platform::Utf16ToUtf8(name);
        auto* element = static_cast<xmlNode*>(element_);
        // Declarations are in the element's nsDef list, not among its properties. Asking for
        // "xmlns:p" looks for prefix "p", and "xmlns" for the entry with a null prefix; only
        // declarations written on this element count, not inherited ones.
        if (auto declaration = DeclaredPrefix(wanted)) {
            for (xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
                if (ns->prefix == nullptr ? declaration->empty()
                                          : detail::View(ns->prefix) == *declaration)
                    return MakeCounted<XmlNode>(tree_, NodeRef{ns, true});
            }
        }
        for (xmlAttr* attribute = element->properties; attribute != nullptr;
             attribute = attribute->next) {
            auto* node = reinterpret_cast<xmlNode*>(attribute);
            // The match is on the whole name with its prefix, so "id" does not find "p:id".
            if (detail::QualifiedName(node) == wanted)
                return MakeCounted<XmlNode>(tree_, NodeRef{node, false});
        }
        return item;
    });
}

// ---- XmlNodeList -----------------------------------------------------------

XmlNodeList::XmlNodeList(std::shared_ptr<DocTree> tree, std::vector<NodeRef> nodes) noexcept
    : tree_(std::move(tree)), nodes_(std::move(nodes)) {}

XmlNodeList::~XmlNodeList() = default;

HRESULT XmlNodeList::length(std::int32_t* out) noexcept {
    return Returning("length", [&] {
        if (out == nullptr)
            return E_POINTER;
        *out = static_cast<std::int32_t>(nodes_.size());
        return S_OK;
    });
}

HRESULT XmlNodeList::item(std::int32_t index, ComPtr<XmlNode>& out) noexcept {
    out = nullptr;
    return Returning("item", [&] {
        // With 3 nodes, index 2 is the last that yields a node; 3 and -1 give S_FALSE. That is a
        // success code, so a test for negative results alone misses it and the caller must also
        // check `out`.
        if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size())
            return S_FALSE;
        // Each call makes a new wrapper, so asking twice for one index gives two distinct objects
        // over the same node.
        out = MakeCounted<XmlNode>(tree_, nodes_[static_cast<std::size_t>(index)]);
        return S_OK;
    });
}

} // namespace xmldom
