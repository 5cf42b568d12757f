// The XML DOM service the module parses and queries with, on Windows: a thin
// adapter over MSXML 3 (its DOMDocument 3.0 class) through COM, offering the
// same operations as the adapter over libxml2 used elsewhere. What the
// documents answer (white space, text, xml, XPath) is MSXML's own.
//
// Raising operations throw ComError carrying the result code and the DOM's
// description; the operations that hand back a result code say so. Objects are
// reference counted and held through ComPtr. A node keeps its document alive.
// Documents are created and used on a thread that joined a single-threaded
// apartment (CoInitializeEx).
#ifndef TESSMARK_INTERFACES_XMLDOM_H
#define TESSMARK_INTERFACES_XMLDOM_H

#include <tessmark/ComPtr.h>
#include <tessmark/TessmarkTypes.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

// MSXML's interfaces, declared in <msxml2.h>.
struct IXMLDOMNode;
struct IXMLDOMDocument2;
struct IXMLDOMNamedNodeMap;
struct IXMLDOMNodeList;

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

/// Base of the adapter's counted objects. Starts with one reference, which the
/// factory hands to a ComPtr with ComPtr::adopt.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    std::uint32_t AddRef() noexcept { return ++refs_; }
    std::uint32_t Release() noexcept {
        std::uint32_t left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~RefCounted() = default;

private:
    std::atomic<std::uint32_t> refs_{1};
};

/// A node of a document: element, attribute, text, CDATA, comment, PI,
/// document type or the document itself.
class XmlNode : public RefCounted {
public:
    /// The node-type number (see NodeType).
    std::int32_t nodeType();
    /// The node's name: an element's or attribute's qualified name, "#text",
    /// "#cdata-section", "#comment", a PI's target, "#document".
    std::u16string nodeName();
    /// The first child, or null.
    tessmark::ComPtr<XmlNode> firstChild();
    /// The next sibling, or null past the last.
    tessmark::ComPtr<XmlNode> nextSibling();
    /// The attributes of an element; null for nodes that have none.
    tessmark::ComPtr<XmlNamedNodeMap> attributes();
    /// The node's text (MSXML's `text`); empty when it has none.
    std::u16string text();
    /// As text(), handing back a result code instead of raising.
    HRESULT getText(std::u16string& out) noexcept;
    /// The node as mark-up (MSXML's `xml`).
    std::u16string xml();
    /// As xml(), handing back a result code instead of raising.
    HRESULT getXml(std::u16string& out) noexcept;
    /// The nodes `expression` selects with this node as context, in the
    /// document's selection language; possibly none. An expression the DOM
    /// rejects raises its code with its description.
    tessmark::ComPtr<XmlNodeList> selectNodes(std::u16string_view expression);

    /// Wraps `node`, taking over the caller's reference (internal to the adapter).
    explicit XmlNode(IXMLDOMNode* node) noexcept;

protected:
    ~XmlNode() override;

    tessmark::ComPtr<IXMLDOMNode> node_;
};

/// A document: parses UTF-16 XML text, replacing what it held.
class XmlDocument : public XmlNode {
public:
    /// True when `text` parsed, false on a parse error (not an exception); a
    /// null text is an empty one. Either way the whole content is replaced.
    bool loadXML(const char16_t* text);
    /// As loadXML, from text in the narrow code page (the ANSI code page).
    bool loadXML(std::string_view narrow);
    /// The root element, or null when there is none.
    tessmark::ComPtr<XmlNode> documentElement();
    /// Sets a document property (setProperty of IXMLDOMDocument2), such as
    /// "SelectionLanguage" to "XPath". A property or value the DOM refuses
    /// raises its code.
    void setProperty(std::u16string_view name, std::u16string_view value);
    /// The selection language last set; "XSLPattern" until one is.
    const std::u16string& selectionLanguage() const noexcept { return selectionLanguage_; }
    /// The reason of the last parse failure (UTF-8), empty after a successful load.
    const std::string& parseErrorReason() const noexcept { return parseError_; }

    /// Wraps `document`, taking over the caller's reference (use CreateXmlDocument).
    explicit XmlDocument(IXMLDOMDocument2* document) noexcept;

private:
    ~XmlDocument() override;

    tessmark::ComPtr<IXMLDOMDocument2> document_;
    std::string parseError_;
    std::u16string selectionLanguage_ = u"XSLPattern";
};

/// The attributes of an element.
class XmlNamedNodeMap : public RefCounted {
public:
    /// The attribute with the qualified name `name`, or null.
    tessmark::ComPtr<XmlNode> getNamedItem(std::u16string_view name);

    explicit XmlNamedNodeMap(IXMLDOMNamedNodeMap* map) noexcept;

private:
    ~XmlNamedNodeMap() override;

    tessmark::ComPtr<IXMLDOMNamedNodeMap> map_;
};

/// The result of selectNodes, in document order.
class XmlNodeList : public RefCounted {
public:
    /// The number of nodes (result code, never raises). E_POINTER for a null `out`.
    HRESULT length(std::int32_t* out) noexcept;
    /// The node at `index`, 0 to length - 1; out of range gives S_FALSE and
    /// null (result code, never raises).
    HRESULT item(std::int32_t index, tessmark::ComPtr<XmlNode>& out) noexcept;

    explicit XmlNodeList(IXMLDOMNodeList* list) noexcept;

private:
    ~XmlNodeList() override;

    tessmark::ComPtr<IXMLDOMNodeList> list_;
};

/// Creates a new, empty document (CoCreateInstance of DOMDocument 3.0, asked
/// for IXMLDOMDocument2). Never raises: the failing step's code.
HRESULT CreateXmlDocument(tessmark::ComPtr<XmlDocument>& out) noexcept;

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
