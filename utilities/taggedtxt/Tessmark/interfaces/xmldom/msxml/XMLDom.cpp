// The DOM adapter's objects over MSXML 3 (its DOMDocument 3.0 class) through
// COM: each holds references to MSXML's interfaces and turns their HRESULTs
// into the adapter's raise-or-return conventions; BSTRs and VARIANTs live only
// inside a call. What the documents answer (white space, text, xml, XPath) is
// MSXML's own.
#include "xmldom/XMLDom.h"

#include "xmldom/XMLDomCalls.h"

#include <tessmark/TessmarkText.h>

#include <msxml2.h>
#include <oleauto.h>

#include <climits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace xmldom {
namespace {

// DOMDocument 3.0 and IXMLDOMDocument2, which mingw-w64's import libraries
// lack.
constexpr CLSID kClsidDomDocument30 = {
    0xF5078F32u, 0xC551u, 0x11D3u, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kIidXmlDomDocument2 = {
    0x2933BF95u, 0x7B36u, 0x11D2u, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

using detail::Raising;
using detail::Returning;

// An owned BSTR, freed when the holder goes.
class Bstr {
public:
    Bstr() noexcept = default;
    /// A copy of `text`; raises E_OUTOFMEMORY when it can't be allocated.
    explicit Bstr(std::u16string_view text) {
        if (text.size() > static_cast<std::size_t>(UINT_MAX / 2))
            throw ComError(E_OUTOFMEMORY, "string too long");
        value_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                   static_cast<UINT>(text.size()));
        if (!value_)
            throw ComError(E_OUTOFMEMORY, "out of memory");
    }
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const noexcept { return value_; }
    /// For an [out] BSTR argument.
    BSTR* out() noexcept {
        SysFreeString(std::exchange(value_, nullptr));
        return &value_;
    }
    /// The text; a null BSTR is the empty one.
    std::u16string str() const {
        return value_
                   ? std::u16string(reinterpret_cast<const char16_t*>(value_), SysStringLen(value_))
                   : std::u16string();
    }

private:
    BSTR value_ = nullptr;
};

// The description the failing call left in the thread's error object.
std::string ErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    const ComPtr<IErrorInfo> holder = ComPtr<IErrorInfo>::adopt(info);
    Bstr description;
    if (holder->GetDescription(description.out()) < 0)
        return {};
    std::string text = tessmark::ToUtf8(description.str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A raising operation's failure code becomes a ComError.
HRESULT Check(HRESULT hr) {
    if (hr < 0)
        throw ComError(hr, ErrorDescription());
    return hr;
}

// Wraps `raw` in a new counted object, which takes over the caller's
// reference; null stays null.
template <typename T, typename Interface, typename Ref> ComPtr<T> Wrap(Interface* raw, Ref ref) {
    if (!raw)
        return nullptr;
    T* object = nullptr;
    try {
        object = new T(nullptr, ref);
    } catch (...) {
        raw->Release();
        throw;
    }
    return ComPtr<T>::adopt(object);
}

ComPtr<XmlNode> WrapNode(IXMLDOMNode* node) {
    return Wrap<XmlNode>(node, NodeRef{node, false});
}

IXMLDOMNode* AsNode(NodeRef ref) noexcept {
    return static_cast<IXMLDOMNode*>(ref.ptr);
}

void ReleaseNode(NodeRef ref) noexcept {
    if (IXMLDOMNode* node = AsNode(ref))
        node->Release();
}

} // namespace

void* RefCounted::operator new(std::size_t size) {
    return ::operator new(size);
}

void RefCounted::operator delete(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

// The document's own interface: the node a document holds is its
// IXMLDOMDocument2, seen as the IXMLDOMNode it extends.
struct DocumentAccess {
    static IXMLDOMDocument2* Document(const XmlDocument& document) noexcept {
        return static_cast<IXMLDOMDocument2*>(AsNode(document.nodeRef));
    }
    static std::string& ParseError(XmlDocument& document) noexcept { return document.parseError; }
    static std::u16string& SelectionName(XmlDocument& document) noexcept {
        return document.selectionName;
    }
};

// ---- XmlNode ---------------------------------------------------------------

XmlNode::XmlNode(std::shared_ptr<DocTree> tree, NodeRef node) noexcept
    : sharedTree(std::move(tree)), nodeRef(node) {}

XmlNode::~XmlNode() {
    ReleaseNode(nodeRef);
}

std::int32_t XmlNode::nodeType() {
    return Raising("nodeType", [&] {
        DOMNodeType type = NODE_INVALID;
        Check(AsNode(nodeRef)->get_nodeType(&type));
        return static_cast<std::int32_t>(type);
    });
}

std::u16string XmlNode::nodeName() {
    return Raising("nodeName", [&] {
        Bstr name;
        Check(AsNode(nodeRef)->get_nodeName(name.out()));
        return name.str();
    });
}

ComPtr<XmlNode> XmlNode::firstChild() {
    return Raising("firstChild", [&] {
        IXMLDOMNode* child = nullptr;
        Check(AsNode(nodeRef)->get_firstChild(&child));
        return WrapNode(child);
    });
}

ComPtr<XmlNode> XmlNode::nextSibling() {
    return Raising("nextSibling", [&] {
        IXMLDOMNode* sibling = nullptr;
        Check(AsNode(nodeRef)->get_nextSibling(&sibling));
        return WrapNode(sibling);
    });
}

ComPtr<XmlNamedNodeMap> XmlNode::attributes() {
    return Raising("attributes", [&] {
        IXMLDOMNamedNodeMap* map = nullptr;
        Check(AsNode(nodeRef)->get_attributes(&map));
        return Wrap<XmlNamedNodeMap>(map, static_cast<void*>(map));
    });
}

std::u16string XmlNode::text() {
    return Raising("text", [&] {
        Bstr text;
        Check(AsNode(nodeRef)->get_text(text.out()));
        return text.str();
    });
}

HRESULT XmlNode::getText(std::u16string& out) noexcept {
    return Returning("text", [&] {
        Bstr text;
        const HRESULT hr = AsNode(nodeRef)->get_text(text.out());
        if (hr >= 0)
            out = text.str();
        return hr;
    });
}

std::u16string XmlNode::xml() {
    return Raising("xml", [&] {
        Bstr xml;
        Check(AsNode(nodeRef)->get_xml(xml.out()));
        return xml.str();
    });
}

HRESULT XmlNode::getXml(std::u16string& out) noexcept {
    return Returning("xml", [&] {
        Bstr xml;
        const HRESULT hr = AsNode(nodeRef)->get_xml(xml.out());
        if (hr >= 0)
            out = xml.str();
        return hr;
    });
}

ComPtr<XmlNodeList> XmlNode::selectNodes(std::u16string_view expression) {
    return Raising("selectNodes", [&] {
        const Bstr query(expression);
        IXMLDOMNodeList* list = nullptr;
        Check(AsNode(nodeRef)->selectNodes(query.get(), &list));
        if (!list)
            throw ComError(E_FAIL, "no node list");
        const ComPtr<IXMLDOMNodeList> holder = ComPtr<IXMLDOMNodeList>::adopt(list);
        // Collected in full now, so that the list answers from what was
        // selected whatever happens to the document afterwards.
        long count = 0;
        Check(holder->get_length(&count));
        std::vector<NodeRef> nodes;
        auto releaseAll = [&nodes] {
            for (const NodeRef& ref : nodes)
                ReleaseNode(ref);
        };
        try {
            nodes.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
            for (long index = 0; index < count; ++index) {
                IXMLDOMNode* node = nullptr;
                Check(holder->get_item(index, &node));
                if (node)
                    nodes.push_back(NodeRef{node, false});
            }
            return ComPtr<XmlNodeList>::adopt(new XmlNodeList(nullptr, std::move(nodes)));
        } catch (...) {
            releaseAll();
            throw;
        }
    });
}

// ---- XmlDocument -----------------------------------------------------------

XmlDocument::XmlDocument(std::shared_ptr<DocTree> tree, NodeRef document) noexcept
    : XmlNode(std::move(tree), document) {}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::loadXML(const char16_t* text) {
    return Raising("loadXML", [&] {
        const Bstr source(text ? std::u16string_view(text) : std::u16string_view());
        VARIANT_BOOL parsed = VARIANT_FALSE;
        Check(DocumentAccess::Document(*this)->loadXML(source.get(), &parsed));
        parseError.clear();
        if (parsed != VARIANT_FALSE)
            return true;
        IXMLDOMParseError* error = nullptr;
        if (DocumentAccess::Document(*this)->get_parseError(&error) >= 0 && error) {
            const ComPtr<IXMLDOMParseError> holder = ComPtr<IXMLDOMParseError>::adopt(error);
            Bstr reason;
            if (holder->get_reason(reason.out()) >= 0)
                parseError = tessmark::ToUtf8(reason.str());
        }
        if (parseError.empty())
            parseError = "not well-formed";
        return false;
    });
}

bool XmlDocument::loadXML(std::string_view narrow) {
    if (const HRESULT hr = detail::InjectedFault("loadXML"); hr < 0)
        throw ComError(hr, "injected fault: loadXML");
    if (narrow.size() > static_cast<std::size_t>(INT_MAX))
        throw ComError(E_OUTOFMEMORY, "text too long");
    std::u16string text;
    if (!narrow.empty()) {
        const int size = static_cast<int>(narrow.size());
        const int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
        text.resize(static_cast<std::size_t>(units > 0 ? units : 0));
        if (units > 0)
            MultiByteToWideChar(CP_ACP, 0, narrow.data(), size,
                                reinterpret_cast<wchar_t*>(text.data()), units);
    }
    return loadXML(text.c_str());
}

ComPtr<XmlNode> XmlDocument::documentElement() {
    return Raising("documentElement", [&] {
        IXMLDOMElement* element = nullptr;
        Check(DocumentAccess::Document(*this)->get_documentElement(&element));
        // An element is a node: its interface extends IXMLDOMNode.
        return WrapNode(static_cast<IXMLDOMNode*>(element));
    });
}

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    Raising("setProperty", [&] {
        const Bstr propertyName(name);
        Bstr propertyValue(value);
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_BSTR;
        variant.bstrVal = propertyValue.get(); // still owned by propertyValue
        Check(DocumentAccess::Document(*this)->setProperty(propertyName.get(), variant));
        if (name == u"SelectionLanguage")
            selectionName = value;
    });
}

HRESULT CreateXmlDocument(ComPtr<XmlDocument>& out) noexcept {
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        IXMLDOMDocument2* document = nullptr;
        HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                                      kIidXmlDomDocument2, reinterpret_cast<void**>(&document));
        if (hr < 0)
            return hr;
        if (!document)
            return E_POINTER;
        out = Wrap<XmlDocument>(document, NodeRef{static_cast<IXMLDOMNode*>(document), false});
        // Nothing outside the text itself is ever loaded: no external DTD or entity.
        hr = document->put_resolveExternals(VARIANT_FALSE);
        if (hr < 0)
            out = nullptr;
        return hr < 0 ? hr : S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNamedNodeMap::XmlNamedNodeMap(std::shared_ptr<DocTree> tree, void* map) noexcept
    : sharedTree(std::move(tree)), mapRef(map) {}

XmlNamedNodeMap::~XmlNamedNodeMap() {
    if (mapRef != nullptr)
        static_cast<IXMLDOMNamedNodeMap*>(mapRef)->Release();
}

ComPtr<XmlNode> XmlNamedNodeMap::getNamedItem(std::u16string_view name) {
    return Raising("getNamedItem", [&] {
        const Bstr itemName(name);
        IXMLDOMNode* item = nullptr;
        Check(static_cast<IXMLDOMNamedNodeMap*>(mapRef)->getNamedItem(itemName.get(), &item));
        return WrapNode(item);
    });
}

// ---- XmlNodeList -----------------------------------------------------------

XmlNodeList::XmlNodeList(std::shared_ptr<DocTree> tree, std::vector<NodeRef> nodes) noexcept
    : sharedTree(std::move(tree)), selected(std::move(nodes)) {}

XmlNodeList::~XmlNodeList() {
    for (const NodeRef& ref : selected)
        ReleaseNode(ref);
}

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
        IXMLDOMNode* node = AsNode(selected[static_cast<std::size_t>(index)]);
        node->AddRef();
        out = WrapNode(node);
        return S_OK;
    });
}

} // namespace xmldom
