// The XML DOM service the module parses and queries with: exactly the
// operations the module calls, declared once here and implemented twice, each
// in a folder of its own that the build picks by target: libxml2/ (Linux and
// every other POSIX target) and msxml/ (Windows, over MSXML 3 through COM).
// Where the two answer differently (white space, text, xml, XPath errors) the
// contract suite's table of platform differences says so.
//
// Raising operations throw ComError carrying the result code and the DOM's
// description; the operations that hand back a result code say so. Objects are
// reference counted and held through ComPtr. A node keeps the tree it belongs
// to alive, so nodes stay usable after their document is released or reloaded.
// On Windows documents are created and used on a thread that joined a
// single-threaded apartment (CoInitializeEx).
#ifndef TESSMARK_INTERFACES_XMLDOM_H
#define TESSMARK_INTERFACES_XMLDOM_H

#include <tessmark/ComPtr.h>
#include <tessmark/TessmarkTypes.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom {

/// Node-type numbers as the DOM gives them.
enum NodeType : std::int32_t {
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
};

class XmlNode;
class XmlNodeList;
class XmlNamedNodeMap;
/// The implementation's tree shared by a document and its nodes (libxml2's
/// parsed tree; unused over MSXML, whose nodes keep their document alive).
struct DocTree;
/// Each implementation's own access to the private parts of a document.
struct DocumentAccess;

/// Internal: one node as the implementation knows it. Over libxml2 `ptr` is
/// an xmlNode (or xmlAttr, xmlDoc, xmlDtd) that the DocTree owns, or an xmlNs
/// when `namespaceDecl` is set; over MSXML an IXMLDOMNode the holder owns one
/// reference to.
struct NodeRef {
    void* ptr = nullptr;
    bool namespaceDecl = false;
};

/// Base of the adapter's counted objects. Starts with one reference, which the
/// factory hands to a ComPtr with ComPtr::adopt.
class RefCounted {
public:
    /// Nodes, attribute maps and node lists come and go by the thousand in a
    /// walk; an implementation may keep their blocks for reuse on the thread
    /// that frees them.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    std::uint32_t AddRef() noexcept { return ++references; }
    std::uint32_t Release() noexcept {
        std::uint32_t left = --references;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<std::uint32_t> references{1};
};

/// A node of a document: element, attribute (namespace declarations included),
/// text, CDATA, comment, PI, document type or the document itself.
class XmlNode : public RefCounted {
public:
    /// The node-type number (see NodeType).
    std::int32_t nodeType();
    /// An element's tag (with its prefix as written); "#text",
    /// "#cdata-section", "#comment", a PI's target, "#document", a document
    /// type's name; an attribute's name ("xmlns:p" for a declaration).
    std::u16string nodeName();
    /// The first child, or null (an attribute's child is its text).
    ComPtr<XmlNode> firstChild();
    /// The next sibling, or null past the last (always null for attributes).
    ComPtr<XmlNode> nextSibling();
    /// The attributes of an element; null for every other node.
    ComPtr<XmlNamedNodeMap> attributes();
    /// The node's text: the data of a text, CDATA, comment or PI node, an
    /// attribute's value; of an element or document its descendant text joined
    /// and trimmed. Never null; possibly empty.
    std::u16string text();
    /// As text(), handing back a result code instead of raising.
    HRESULT getText(std::u16string& out) noexcept;
    /// The node as mark-up.
    std::u16string xml();
    /// As xml(), handing back a result code instead of raising.
    HRESULT getXml(std::u16string& out) noexcept;
    /// The nodes `expression` selects with this node as context, in document
    /// order, collected in full; empty when nothing matches. Over libxml2
    /// XPath 1.0 with only the "xml" prefix bound, a syntax error, an
    /// undeclared prefix or a result that is not a node-set raising E_FAIL
    /// with libxml2's message; over MSXML the document's selection language,
    /// an expression the DOM rejects raising its code and description.
    ComPtr<XmlNodeList> selectNodes(std::u16string_view expression);

    /// Wraps `node` of `tree` (internal to the adapter).
    XmlNode(std::shared_ptr<DocTree> tree, NodeRef node) noexcept;

protected:
    ~XmlNode() override;

    std::shared_ptr<DocTree> sharedTree;
    NodeRef nodeRef;
};

/// A document: parses UTF-16 XML text, replacing what it held.
class XmlDocument : public XmlNode {
public:
    /// True when `text` parsed, false on a parse error (not an exception); a
    /// null text is an empty one. Either way the whole content is replaced
    /// (by nothing after a failure); nodes taken before keep the old tree.
    /// Raises E_OUTOFMEMORY when it cannot even try.
    bool loadXML(const char16_t* text);
    /// As loadXML, from narrow text: over libxml2 UTF-8, parsed without a
    /// detour through UTF-16, each ill-formed sequence reading as U+FFFD as it
    /// would after one; over MSXML text in the ANSI code page.
    bool loadXML(std::string_view narrow);
    /// The root element, or null when there is none.
    ComPtr<XmlNode> documentElement();
    /// Sets a document property; "SelectionLanguage" takes "XPath" or
    /// "XSLPattern". Over libxml2 selectNodes evaluates XPath 1.0 either way
    /// and anything else raises E_FAIL; over MSXML a property or value the DOM
    /// refuses raises its code.
    void setProperty(std::u16string_view name, std::u16string_view value);
    /// The selection language last set; "XSLPattern" until one is.
    const std::u16string& selectionLanguage() const noexcept { return selectionName; }
    /// The reason of the last parse failure, empty after a successful load.
    const std::string& parseErrorReason() const noexcept { return parseError; }

    /// Wraps `document` of `tree` (internal to the adapter; use
    /// CreateXmlDocument).
    XmlDocument(std::shared_ptr<DocTree> tree, NodeRef document) noexcept;

private:
    friend struct DocumentAccess;
    ~XmlDocument() override;

    std::string parseError;
    std::u16string selectionName = u"XSLPattern";
};

/// The attributes of an element.
class XmlNamedNodeMap : public RefCounted {
public:
    /// The attribute with the qualified name `name` (as written, "p:a"; also
    /// "xmlns" and "xmlns:p" for namespace declarations), or null.
    ComPtr<XmlNode> getNamedItem(std::u16string_view name);

    /// Wraps the attributes `map` of `tree`: over libxml2 the element (owned
    /// by the tree), over MSXML an IXMLDOMNamedNodeMap whose reference the
    /// map takes over (internal to the adapter).
    XmlNamedNodeMap(std::shared_ptr<DocTree> tree, void* map) noexcept;

private:
    ~XmlNamedNodeMap() override;

    std::shared_ptr<DocTree> sharedTree;
    void* mapRef;
};

/// The result of selectNodes, in document order.
class XmlNodeList : public RefCounted {
public:
    /// The number of nodes (result code, never raises). E_POINTER for a null
    /// `out`.
    HRESULT length(std::int32_t* out) noexcept;
    /// The node at `index`, 0 to length - 1; out of range gives S_FALSE and
    /// null (result code, never raises).
    HRESULT item(std::int32_t index, ComPtr<XmlNode>& out) noexcept;

    /// Holds `nodes` of `tree`, taking over the references NodeRef says they
    /// carry (internal to the adapter).
    XmlNodeList(std::shared_ptr<DocTree> tree, std::vector<NodeRef> nodes) noexcept;

private:
    ~XmlNodeList() override;

    std::shared_ptr<DocTree> sharedTree;
    std::vector<NodeRef> selected;
};

/// Creates a new, empty document. Never raises: E_OUTOFMEMORY when it cannot,
/// or over MSXML the failing step's code.
HRESULT CreateXmlDocument(ComPtr<XmlDocument>& out) noexcept;

/// Tests only: when set, every DOM operation (CreateXmlDocument included)
/// first asks the hook, which names the operation ("CreateXmlDocument",
/// "loadXML", "documentElement", "setProperty", "nodeType", "nodeName",
/// "firstChild", "nextSibling", "attributes", "getNamedItem", "text", "xml",
/// "selectNodes", "length", "item"); a failure code it returns is what the
/// operation raises or hands back. Null removes the hook.
using FaultHook = HRESULT (*)(const char* operation);
void SetFaultHookForTesting(FaultHook hook) noexcept;

} // namespace xmldom

#endif // TESSMARK_INTERFACES_XMLDOM_H
