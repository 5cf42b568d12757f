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

#include <atomic>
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
    /// The text, borrowed; a null BSTR is the empty one.
    std::u16string_view view() const noexcept {
        return value_ ? std::u16string_view(reinterpret_cast<const char16_t*>(value_),
                                            SysStringLen(value_))
                      : std::u16string_view();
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
    const tessmark::ComPtr<IErrorInfo> holder = tessmark::ComPtr<IErrorInfo>::adopt(info);
    Bstr description;
    if (holder->GetDescription(description.out()) < 0)
        return {};
    std::string text = tessmark::ToUtf8(description.str());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

bool IsHighSurrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// `text` as a BSTR, every surrogate without its other half replaced by
// U+FFFD, as the libxml2 adapter reads it: handed one, Wine's MSXML refuses
// the whole text (the libxml2 inside cannot decode it). Text without one, the
// usual case, is copied once, into the BSTR.
Bstr WithLoneSurrogatesReplaced(std::u16string_view text) {
    std::u16string repaired;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i; // a pair
            continue;
        }
        if (!IsHighSurrogate(unit) && !IsLowSurrogate(unit))
            continue;
        if (repaired.empty())
            repaired = text;
        repaired[i] = tessmark::kReplacementCharacter;
    }
    return Bstr(repaired.empty() ? text : std::u16string_view(repaired));
}

// Keeps the server of `object` (msxml3.dll) loaded for the rest of the
// process. COM may unload an in-process server when the process's last
// apartment is left, and a call made on a thread outside any apartment joins
// one for the call alone; the documents a component keeps outlive the call.
void KeepServerLoaded(IUnknown* object) noexcept {
    static std::atomic<bool> kept{false};
    if (kept.exchange(true))
        return;
    // The object's interface table lies in its server's image.
    const auto table = *reinterpret_cast<LPCWSTR const*>(object);
    HMODULE server = nullptr;
    (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                             table, &server);
}

// A raising operation's failure code becomes a ComError.
HRESULT Check(HRESULT hr) {
    if (hr < 0)
        throw ComError(hr, ErrorDescription());
    return hr;
}

} // namespace

// The document and the MSXML objects handed out through one holder (the
// document itself, or one XmlTree): each keeps one reference, released with
// the holder, so that the values pointing at them need count nothing.
struct DocTree {
    explicit DocTree(IXMLDOMDocument2* held) noexcept : document(held) { document->AddRef(); }
    ~DocTree() {
        for (IUnknown* object : kept)
            object->Release();
        document->Release();
    }
    DocTree(const DocTree&) = delete;
    DocTree& operator=(const DocTree&) = delete;

    /// Keeps `object`, whose reference the caller hands over; null stays null.
    template <typename Interface> Interface* Keep(Interface* object) {
        if (object == nullptr)
            return nullptr;
        try {
            kept.push_back(object);
        } catch (...) {
            object->Release();
            throw;
        }
        return object;
    }

    IXMLDOMDocument2* document;
    std::vector<IUnknown*> kept;
};

namespace {

IXMLDOMNode* AsNode(NodeRef ref) noexcept {
    return static_cast<IXMLDOMNode*>(ref.ptr);
}

XmlNode KeptNode(DocTree* tree, IXMLDOMNode* node) {
    return node ? XmlNode(tree, NodeRef{tree->Keep(node), false}) : XmlNode();
}

// The node's name as MSXML gives it.
std::u16string NameOf(IXMLDOMNode* node) {
    Bstr name;
    Check(node->get_nodeName(name.out()));
    return name.str();
}

} // namespace

struct DocumentAccess {
    static IXMLDOMDocument2* Document(const XmlDocument& document) noexcept {
        return document.sharedTree->document;
    }
    static std::string& ParseError(XmlDocument& document) noexcept { return document.parseError; }
    static XmlTree Hold(std::shared_ptr<DocTree> tree) noexcept {
        XmlTree hold;
        hold.tree = std::move(tree);
        return hold;
    }
    /// A fresh holder for what `document` hands out after a reload.
    static void Renew(XmlDocument& document) {
        document.sharedTree = std::make_shared<DocTree>(Document(document));
    }
};

// ---- XmlNode ---------------------------------------------------------------

std::int32_t XmlNode::nodeType() const {
    return Raising("nodeType", [&]() -> std::int32_t {
        if (!*this)
            return 0;
        DOMNodeType type = NODE_INVALID;
        Check(AsNode(nodeRef)->get_nodeType(&type));
        return static_cast<std::int32_t>(type);
    });
}

std::u16string XmlNode::nodeName() const {
    return Raising("nodeName", [&] { return *this ? NameOf(AsNode(nodeRef)) : std::u16string(); });
}

bool XmlNode::hasName(std::u16string_view name) const {
    return Raising("nodeName",
                   [&] { return *this ? NameOf(AsNode(nodeRef)) == name : name.empty(); });
}

XmlNode XmlNode::firstChild() const {
    return Raising("firstChild", [&] {
        if (!*this)
            return XmlNode();
        IXMLDOMNode* child = nullptr;
        Check(AsNode(nodeRef)->get_firstChild(&child));
        return KeptNode(treeRef, child);
    });
}

XmlNode XmlNode::nextSibling() const {
    return Raising("nextSibling", [&] {
        if (!*this)
            return XmlNode();
        IXMLDOMNode* sibling = nullptr;
        Check(AsNode(nodeRef)->get_nextSibling(&sibling));
        return KeptNode(treeRef, sibling);
    });
}

XmlNamedNodeMap XmlNode::attributes() const {
    return Raising("attributes", [&] {
        if (!*this)
            return XmlNamedNodeMap();
        IXMLDOMNamedNodeMap* map = nullptr;
        Check(AsNode(nodeRef)->get_attributes(&map));
        return map ? XmlNamedNodeMap(treeRef, treeRef->Keep(map)) : XmlNamedNodeMap();
    });
}

std::u16string XmlNode::text() const {
    return Raising("text", [&] {
        if (!*this)
            return std::u16string();
        Bstr text;
        Check(AsNode(nodeRef)->get_text(text.out()));
        return text.str();
    });
}

HRESULT XmlNode::appendText(std::u16string& out) const noexcept {
    return Returning("text", [&] {
        if (!*this)
            return S_OK;
        Bstr text;
        const HRESULT hr = AsNode(nodeRef)->get_text(text.out());
        if (hr >= 0)
            out += text.view();
        return hr;
    });
}

HRESULT XmlNode::getText(std::u16string& out) const noexcept {
    out.clear();
    return appendText(out);
}

std::u16string XmlNode::xml() const {
    return Raising("xml", [&] {
        if (!*this)
            return std::u16string();
        Bstr xml;
        Check(AsNode(nodeRef)->get_xml(xml.out()));
        return xml.str();
    });
}

HRESULT XmlNode::getXml(std::u16string& out) const noexcept {
    return Returning("xml", [&] {
        out.clear();
        if (!*this)
            return S_OK;
        Bstr xml;
        const HRESULT hr = AsNode(nodeRef)->get_xml(xml.out());
        if (hr >= 0)
            out = xml.view();
        return hr;
    });
}

XmlNodeList XmlNode::selectNodes(std::u16string_view expression) const {
    return Raising("selectNodes", [&] {
        if (!*this)
            return XmlNodeList();
        const Bstr query(expression);
        IXMLDOMNodeList* list = nullptr;
        Check(AsNode(nodeRef)->selectNodes(query.get(), &list));
        if (!list)
            throw ComError(E_FAIL, "no node list");
        const tessmark::ComPtr<IXMLDOMNodeList> holder =
            tessmark::ComPtr<IXMLDOMNodeList>::adopt(list);
        // Collected in full now, so that the list answers from what was
        // selected whatever happens to the document afterwards.
        long count = 0;
        Check(holder->get_length(&count));
        std::vector<NodeRef> nodes;
        nodes.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
        for (long index = 0; index < count; ++index) {
            IXMLDOMNode* node = nullptr;
            Check(holder->get_item(index, &node));
            if (node)
                nodes.push_back(NodeRef{treeRef->Keep(node), false});
        }
        return XmlNodeList(treeRef, std::move(nodes));
    });
}

// MSXML evaluates out of sight: a selection is charged one unit and one for
// each node it selected, after it ran, so the budget bounds how many
// selections a caller makes and how much they select, not the work inside
// one of them.
XmlNodeList XmlNode::selectNodes(std::u16string_view expression, XPathBudget& budget) const {
    if (budget.Exhausted() || budget.Left() == 0) {
        budget.Exhaust();
        throw ComError(E_OUTOFMEMORY, "XPath work budget exceeded");
    }
    budget.Spend(1);
    XmlNodeList list = selectNodes(expression);
    std::int32_t length = 0;
    if (list.length(&length) >= 0 && length > 0)
        budget.Spend(static_cast<std::uint64_t>(length));
    return list;
}

// ---- XmlTree ---------------------------------------------------------------

XmlTree::~XmlTree() = default;

XmlNode XmlTree::document() const {
    return tree ? XmlNode(tree.get(), NodeRef{static_cast<IXMLDOMNode*>(tree->document), false})
                : XmlNode();
}

XmlNode XmlTree::documentElement() const {
    return Raising("documentElement", [&] {
        if (!tree)
            return XmlNode();
        IXMLDOMElement* element = nullptr;
        Check(tree->document->get_documentElement(&element));
        // An element is a node: its interface extends IXMLDOMNode.
        return KeptNode(tree.get(), static_cast<IXMLDOMNode*>(element));
    });
}

// ---- XmlDocument -----------------------------------------------------------

XmlDocument::XmlDocument(std::shared_ptr<DocTree> tree) noexcept : sharedTree(std::move(tree)) {}

XmlDocument::~XmlDocument() = default;

XmlTree XmlDocument::tree() const {
    return DocumentAccess::Hold(std::make_shared<DocTree>(DocumentAccess::Document(*this)));
}

XmlNode XmlDocument::node() const noexcept {
    return XmlNode(sharedTree.get(),
                   NodeRef{static_cast<IXMLDOMNode*>(DocumentAccess::Document(*this)), false});
}

XmlNode XmlDocument::documentElement() const {
    return Raising("documentElement", [&] {
        IXMLDOMElement* element = nullptr;
        Check(DocumentAccess::Document(*this)->get_documentElement(&element));
        return KeptNode(sharedTree.get(), static_cast<IXMLDOMNode*>(element));
    });
}

XmlNodeList XmlDocument::selectNodes(std::u16string_view expression) const {
    return node().selectNodes(expression);
}

bool XmlDocument::loadXML(const char16_t* text) {
    return Raising("loadXML", [&] {
        const Bstr source =
            WithLoneSurrogatesReplaced(text ? std::u16string_view(text) : std::u16string_view());
        IXMLDOMDocument2* const document = DocumentAccess::Document(*this);
        // What the document handed out before goes with the old content.
        DocumentAccess::Renew(*this);
        VARIANT_BOOL parsed = VARIANT_FALSE;
        Check(document->loadXML(source.get(), &parsed));
        parseError.clear();
        if (parsed != VARIANT_FALSE)
            return true;
        IXMLDOMParseError* error = nullptr;
        if (document->get_parseError(&error) >= 0 && error) {
            const tessmark::ComPtr<IXMLDOMParseError> holder =
                tessmark::ComPtr<IXMLDOMParseError>::adopt(error);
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

HRESULT CreateXmlDocument(tessmark::ComPtr<XmlDocument>& out) noexcept {
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        IXMLDOMDocument2* document = nullptr;
        HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                                      kIidXmlDomDocument2, reinterpret_cast<void**>(&document));
        if (hr < 0)
            return hr;
        if (!document)
            return E_POINTER;
        const tessmark::ComPtr<IXMLDOMDocument2> holder =
            tessmark::ComPtr<IXMLDOMDocument2>::adopt(document);
        KeepServerLoaded(document);
        // Nothing outside the text itself is ever loaded: no external DTD or entity.
        hr = document->put_resolveExternals(VARIANT_FALSE);
        if (hr < 0)
            return hr;
        out = tessmark::ComPtr<XmlDocument>::adopt(
            new XmlDocument(std::make_shared<DocTree>(document)));
        return S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNode XmlNamedNodeMap::getNamedItem(std::u16string_view name) const {
    return Raising("getNamedItem", [&] {
        if (elementRef == nullptr)
            return XmlNode();
        const Bstr itemName(name);
        IXMLDOMNode* item = nullptr;
        Check(static_cast<IXMLDOMNamedNodeMap*>(elementRef)->getNamedItem(itemName.get(), &item));
        return KeptNode(treeRef, item);
    });
}

} // namespace xmldom
