// The XML DOM service the module parses and queries with: exactly the
// operations the module calls, declared once here and implemented twice, each
// in a folder of its own that the build picks by target: libxml2/ (Linux and
// every other POSIX target) and msxml/ (Windows, over MSXML 3 through COM).
// Where the two answer differently (white space, text, xml, XPath errors) the
// contract suite's table of platform differences says so.
//
// A document is a counted object held through ComPtr. Nodes, attribute maps
// and node lists are small values that refer into a tree and own nothing: a
// node is valid while its document still holds the tree it came from (until
// the document is reloaded or released), or for as long as an XmlTree taken
// from the document lives. A call that may outlive what its document holds
// (callbacks may reload or release it) takes one XmlTree first and reads
// through it; the tree is held once per call, not once per node.
//
// Raising operations throw ComError carrying the result code and the DOM's
// description; the operations that hand back a result code say so. On Windows
// documents are created and used on a thread that joined a single-threaded
// apartment (CoInitializeEx).
#ifndef TESSMARK_INTERFACES_XMLDOM_H
#define TESSMARK_INTERFACES_XMLDOM_H

#include <tessmark/ComPtr.h>
#include <tessmark/TessmarkTypes.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xmldom {

/// The XPath work that the selections made for one caller (a resolution) may
/// do between them, in units of about one libxml2 step each: an operation
/// evaluated, a node an axis visits, a node merged into a union, two for a
/// node merged into the result of a step from many context nodes and 16 for
/// each such context node, a node or 16 bytes of text read to build a string
/// value. Over MSXML, whose evaluation cannot be counted from outside, a
/// selection costs one unit and one for each node it selects, charged after
/// it ran.
class XPathBudget {
public:
    explicit XPathBudget(std::uint64_t units) noexcept : left(units) {}

    /// Units still to spend; 0 once exhausted.
    std::uint64_t Left() const noexcept { return left; }
    /// Whether a selection ran out of the budget: it raised E_OUTOFMEMORY,
    /// and every later one does so without evaluating anything.
    bool Exhausted() const noexcept { return exhausted; }
    /// Takes `units` off what is left, at most all of it.
    void Spend(std::uint64_t units) noexcept { left -= units < left ? units : left; }
    /// Marks the budget as run out.
    void Exhaust() noexcept {
        left = 0;
        exhausted = true;
    }

private:
    std::uint64_t left;
    bool exhausted = false;
};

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
/// The implementation's tree that nodes refer into: over libxml2 the parsed
/// tree that a document and its XmlTree holds share; over MSXML the document
/// and the node objects handed out through one holder, released with it.
struct DocTree;
/// Each implementation's own access to the private parts of the values.
struct DocumentAccess;

/// Internal: one node as the implementation knows it. Over libxml2 `ptr` is
/// an xmlNode (or xmlAttr, xmlDoc, xmlDtd) that the DocTree owns, or an xmlNs
/// when `namespaceDecl` is set; over MSXML an IXMLDOMNode the DocTree keeps.
struct NodeRef {
    void* ptr = nullptr;
    bool namespaceDecl = false;
};

/// A node of a document: element, attribute (namespace declarations included),
/// text, CDATA, comment, PI, document type or the document itself; or the
/// empty node, which every navigation past the end gives and on which every
/// operation is valid (type 0, no name, no text, no children, no attributes,
/// nothing selected). Copied by value.
class XmlNode {
public:
    XmlNode() noexcept = default;
    /// A node of `tree` (internal to the adapter).
    XmlNode(DocTree* tree, NodeRef node) noexcept : treeRef(tree), nodeRef(node) {}

    /// False for the empty node.
    explicit operator bool() const noexcept { return nodeRef.ptr != nullptr; }

    /// The node-type number (see NodeType).
    std::int32_t nodeType() const;
    /// An element's tag (with its prefix as written); "#text",
    /// "#cdata-section", "#comment", a PI's target, "#document", a document
    /// type's name; an attribute's name ("xmlns:p" for a declaration).
    std::u16string nodeName() const;
    /// Whether nodeName() is `name`, compared where the name lives.
    bool hasName(std::u16string_view name) const;
    /// The first child, or the empty node (an attribute's child is its text).
    XmlNode firstChild() const;
    /// The next sibling, or the empty node past the last (always for
    /// attributes).
    XmlNode nextSibling() const;
    /// The attributes of an element; an empty map for every other node.
    XmlNamedNodeMap attributes() const;
    /// The node's text: the data of a text, CDATA, comment or PI node, an
    /// attribute's value; of an element or document its descendant text joined
    /// (over libxml2 trimmed). Never null; possibly empty.
    std::u16string text() const;
    /// Appends text() to `out`, handing back a result code instead of raising;
    /// on failure `out` is as it was.
    HRESULT appendText(std::u16string& out) const noexcept;
    /// As appendText, into an emptied `out`.
    HRESULT getText(std::u16string& out) const noexcept;
    /// The node as mark-up.
    std::u16string xml() const;
    /// As xml(), into `out`, handing back a result code instead of raising.
    HRESULT getXml(std::u16string& out) const noexcept;
    /// The nodes `expression` selects with this node as context, in document
    /// order, collected in full; empty when nothing matches. Over libxml2
    /// XPath 1.0 with only the "xml" prefix bound, a syntax error, an
    /// undeclared prefix or a result that is not a node-set raising E_FAIL
    /// with libxml2's message; over MSXML the document's selection language,
    /// an expression the DOM rejects raising its code and description.
    XmlNodeList selectNodes(std::u16string_view expression) const;
    /// As selectNodes, its work counted against `budget`. A selection that
    /// takes all that is left, or that starts with nothing left, exhausts the
    /// budget and raises E_OUTOFMEMORY ("XPath work budget exceeded"); one
    /// that meets its own bound first (a selection may take 10,000,000 steps,
    /// 250,000 if it names the namespace axis) fails as above.
    XmlNodeList selectNodes(std::u16string_view expression, XPathBudget& budget) const;

    /// The same node of the same tree.
    friend bool operator==(const XmlNode& a, const XmlNode& b) noexcept {
        return a.nodeRef.ptr == b.nodeRef.ptr && a.nodeRef.namespaceDecl == b.nodeRef.namespaceDecl;
    }
    friend bool operator!=(const XmlNode& a, const XmlNode& b) noexcept { return !(a == b); }

private:
    friend struct DocumentAccess;

    DocTree* treeRef = nullptr;
    NodeRef nodeRef;
};

/// The attributes of an element, or the empty map of any other node.
class XmlNamedNodeMap {
public:
    XmlNamedNodeMap() noexcept = default;
    /// The attributes of `element` of `tree` (internal to the adapter).
    XmlNamedNodeMap(DocTree* tree, void* element) noexcept : treeRef(tree), elementRef(element) {}

    /// False for the empty map.
    explicit operator bool() const noexcept { return elementRef != nullptr; }

    /// The attribute with the qualified name `name` (as written, "p:a"; also
    /// "xmlns" and "xmlns:p" for namespace declarations), or the empty node;
    /// names are compared where they live.
    XmlNode getNamedItem(std::u16string_view name) const;

private:
    friend struct DocumentAccess;

    DocTree* treeRef = nullptr;
    void* elementRef = nullptr; // over MSXML an IXMLDOMNamedNodeMap the DocTree keeps
};

/// The result of selectNodes, in document order, collected in full.
class XmlNodeList {
public:
    XmlNodeList() noexcept = default;
    /// `nodes` of `tree` (internal to the adapter).
    XmlNodeList(DocTree* tree, std::vector<NodeRef> nodes) noexcept
        : treeRef(tree), selected(std::move(nodes)) {}

    /// The number of nodes (result code, never raises). E_POINTER for a null
    /// `out`.
    HRESULT length(std::int32_t* out) const noexcept;
    /// The node at `index`, 0 to length - 1; out of range gives S_FALSE and
    /// the empty node (result code, never raises).
    HRESULT item(std::int32_t index, XmlNode& out) const noexcept;

private:
    DocTree* treeRef = nullptr;
    std::vector<NodeRef> selected;
};

/// A hold on the tree a document holds now: its nodes stay valid while the
/// hold lives, whatever happens to the document. Move-only; one per call.
class XmlTree {
public:
    XmlTree() noexcept = default;
    XmlTree(XmlTree&&) noexcept = default;
    XmlTree& operator=(XmlTree&&) noexcept = default;
    XmlTree(const XmlTree&) = delete;
    XmlTree& operator=(const XmlTree&) = delete;
    ~XmlTree();

    /// False when the hold holds nothing.
    explicit operator bool() const noexcept { return tree != nullptr; }
    /// The document node.
    XmlNode document() const;
    /// The root element, or the empty node when there is none.
    XmlNode documentElement() const;

private:
    friend struct DocumentAccess;

    std::shared_ptr<DocTree> tree;
};

/// Base of the adapter's counted objects. Starts with one reference, which the
/// factory hands to a ComPtr with ComPtr::adopt.
class RefCounted {
public:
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

/// A document: parses UTF-16 XML text, replacing what it held. It reads as
/// its document node wherever a node is wanted.
class XmlDocument : public RefCounted {
public:
    /// True when `text` parsed, false on a parse error (not an exception); a
    /// null text is an empty one. Either way the whole content is replaced
    /// (by nothing after a failure); XmlTree holds taken before keep the old
    /// tree. Raises E_OUTOFMEMORY when it cannot even try.
    bool loadXML(const char16_t* text);
    /// As loadXML, from narrow text: over libxml2 UTF-8, parsed without a
    /// detour through UTF-16, each ill-formed sequence reading as U+FFFD as it
    /// would after one; over MSXML text in the ANSI code page.
    bool loadXML(std::string_view narrow);
    /// A hold on what the document holds now.
    XmlTree tree() const;
    /// The document node, valid until the document is reloaded or released.
    XmlNode node() const noexcept;
    operator XmlNode() const noexcept { return node(); }
    /// The root element, or the empty node when there is none.
    XmlNode documentElement() const;
    /// selectNodes of the document node.
    XmlNodeList selectNodes(std::u16string_view expression) const;
    /// Sets a document property; "SelectionLanguage" takes "XPath" or
    /// "XSLPattern". Over libxml2 selectNodes evaluates XPath 1.0 either way
    /// and anything else raises E_FAIL; over MSXML a property or value the DOM
    /// refuses raises its code.
    void setProperty(std::u16string_view name, std::u16string_view value);
    /// The selection language last set; "XSLPattern" until one is.
    const std::u16string& selectionLanguage() const noexcept { return selectionName; }
    /// The reason of the last parse failure, empty after a successful load.
    const std::string& parseErrorReason() const noexcept { return parseError; }

    /// Holds `tree` (internal to the adapter; use CreateXmlDocument).
    explicit XmlDocument(std::shared_ptr<DocTree> tree) noexcept;

private:
    friend struct DocumentAccess;
    ~XmlDocument() override;

    std::shared_ptr<DocTree> sharedTree;
    std::string parseError;
    std::u16string selectionName = u"XSLPattern";
};

/// Creates a new, empty document. Never raises: E_OUTOFMEMORY when it cannot,
/// or over MSXML the failing step's code.
HRESULT CreateXmlDocument(tessmark::ComPtr<XmlDocument>& out) noexcept;

/// Tests only: when set, every DOM operation (CreateXmlDocument included)
/// first asks the hook, which names the operation ("CreateXmlDocument",
/// "loadXML", "documentElement", "setProperty", "nodeType", "nodeName",
/// "firstChild", "nextSibling", "attributes", "getNamedItem", "text", "xml",
/// "selectNodes", "length", "item"); a failure code it returns is what the
/// operation raises or hands back. Null removes the hook.
using FaultHook = HRESULT (*)(const char* operation);
void SetFaultHookForTesting(FaultHook hook) noexcept;
/// Whether a test hook is set: the DOM's answers may then change from one
/// call to the next, so a caller keeps nothing it derived from them.
bool FaultHookIsSet() noexcept;

} // namespace xmldom

#endif // TESSMARK_INTERFACES_XMLDOM_H
