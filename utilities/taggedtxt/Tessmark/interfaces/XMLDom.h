// The XML DOM service the module parses and queries with: a thin adapter over
// libxml2 offering exactly the operations the module calls, with the DOM's
// observable defaults (white space, node names, text, xml, XPath errors).
//
// Raising operations throw ComError carrying the result code and the DOM's
// description; the operations that hand back a result code say so. Objects are
// reference counted and held through ComPtr.
#ifndef TESSMARK_INTERFACES_XMLDOM_H
#define TESSMARK_INTERFACES_XMLDOM_H

#include "ComPtr.h"
#include "TessmarkTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
};

class XmlNode;
class XmlNodeList;
class XmlNamedNodeMap;
struct DocTree; // the parsed libxml2 tree shared by a document and its nodes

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

/// A node of a document: element, attribute, text, CDATA, comment, PI or the
/// document itself.
class XmlNode : public RefCounted {
public:
    /// The node-type number (see NodeType).
    virtual std::int32_t nodeType();
    /// An element's tag; "#text", "#cdata-section", "#comment", a PI's target,
    /// "#document"; an attribute's name.
    virtual std::u16string nodeName();
    /// The first child, or null.
    virtual ComPtr<XmlNode> firstChild();
    /// The next sibling, or null past the last.
    virtual ComPtr<XmlNode> nextSibling();
    /// The attributes of an element; null for every other node.
    virtual ComPtr<XmlNamedNodeMap> attributes();
    /// The node's text (of an element: descendant text joined and trimmed).
    std::u16string text();
    /// As text(), handing back a result code instead of raising.
    virtual HRESULT getText(std::u16string& out) noexcept;
    /// The node as mark-up.
    std::u16string xml();
    /// As xml(), handing back a result code instead of raising.
    virtual HRESULT getXml(std::u16string& out) noexcept;
    /// XPath 1.0 with this node as context. A syntax error, an undeclared
    /// prefix or a result that is not a node-set raises E_FAIL.
    virtual ComPtr<XmlNodeList> selectNodes(std::u16string_view expression);

    /// Wraps a libxml2 node of `tree` (internal to the adapter).
    XmlNode(std::shared_ptr<DocTree> tree, void* node);

protected:
    std::shared_ptr<DocTree> tree_;
    void* node_; // xmlNodePtr or xmlAttrPtr, owned by tree_
};

/// A document: parses UTF-16 XML text, replacing what it held.
class XmlDocument : public XmlNode {
public:
    /// True when `text` parsed, false on a parse error (not an exception).
    /// Raises E_OUTOFMEMORY or the conversion's code when it cannot even try.
    bool loadXML(const char16_t* text);
    /// The root element, or null when there is none.
    ComPtr<XmlNode> documentElement();
    /// Sets a document property; "SelectionLanguage" takes "XPath" or
    /// "XSLPattern". Anything else raises E_FAIL.
    void setProperty(std::u16string_view name, std::u16string_view value);
    /// The reason of the last parse failure, empty after a successful load.
    const std::string& parseErrorReason() const noexcept { return parseError_; }

    XmlDocument();

    std::int32_t nodeType() override;
    std::u16string nodeName() override;
    ComPtr<XmlNode> firstChild() override;
    ComPtr<XmlNode> nextSibling() override;
    ComPtr<XmlNamedNodeMap> attributes() override;
    HRESULT getText(std::u16string& out) noexcept override;
    HRESULT getXml(std::u16string& out) noexcept override;
    ComPtr<XmlNodeList> selectNodes(std::u16string_view expression) override;

private:
    std::string parseError_;
    bool xpathSelection_ = false;
};

/// The attributes of an element.
class XmlNamedNodeMap : public RefCounted {
public:
    /// The attribute named `name`, or null.
    ComPtr<XmlNode> getNamedItem(std::u16string_view name);

    XmlNamedNodeMap(std::shared_ptr<DocTree> tree, void* element);

private:
    std::shared_ptr<DocTree> tree_;
    void* element_;
};

/// The result of selectNodes, in document order.
class XmlNodeList : public RefCounted {
public:
    /// The number of nodes (result code, never raises).
    HRESULT length(std::int32_t* out) noexcept;
    /// The node at `index`, 0 to length - 1; out of range gives S_FALSE and
    /// null (result code, never raises).
    HRESULT item(std::int32_t index, ComPtr<XmlNode>& out) noexcept;

    explicit XmlNodeList(std::shared_ptr<DocTree> tree);
    struct Items;

private:
    std::shared_ptr<DocTree> tree_;
    std::unique_ptr<Items> items_;
    friend class XmlNode;
    friend class XmlDocument;
};

/// Creates a new, empty document. Never raises.
HRESULT CreateXmlDocument(ComPtr<XmlDocument>& out) noexcept;

/// Tests only: when set, every DOM operation first asks the hook, which names
/// the operation ("loadXML", "nodeName", ...); a failure code it returns is
/// what the operation raises or hands back. Null removes the hook.
using FaultHook = HRESULT (*)(const char* operation);
void SetFaultHookForTesting(FaultHook hook) noexcept;

} // namespace xmldom

#endif // TESSMARK_INTERFACES_XMLDOM_H
