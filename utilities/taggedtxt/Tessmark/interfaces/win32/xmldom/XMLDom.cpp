// The DOM adapter's objects over MSXML 3: each wraps one COM interface and
// turns its HRESULTs into the adapter's raise-or-return conventions; BSTRs
// and VARIANTs live only inside a call.
#include "XMLDom.h"

#include "xmldom/CallGuard.h"

#include <tessmark/TessmarkText.h>

#include <msxml2.h>
#include <oleauto.h>

#include <climits>
#include <new>
#include <utility>

namespace xmldom {
namespace {

// DOMDocument 3.0 and IXMLDOMDocument2, which mingw-w64's import libraries
// lack.
constexpr CLSID kClsidDomDocument30 = {
    0xF5078F32u, 0xC551u, 0x11D3u, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
constexpr IID kIidXmlDomDocument2 = {
    0x2933BF95u, 0x7B36u, 0x11D2u, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Shared by the whole process. It is atomic because a test may set it on one thread while DOM
// calls read it on another.
std::atomic<FaultHook> faultHook{nullptr};

HRESULT InjectedFault(const char* operation) noexcept {
    // The pointer is read once into a local, so a hook removed between the null test and the call
    // can't turn into a call through null. The relaxed read orders no other memory; data a hook
    // uses needs its own synchronisation.
    FaultHook hook = faultHook.load(std::memory_order_relaxed);
    if (hook == nullptr) [[likely]]
        return S_OK;
    const HRESULT hr = hook(operation);
    // Success codes collapse to S_OK, so a hook can make an operation fail but can't hand it
    // S_FALSE: a hook answering 1 lets the real work run.
    return hr < 0 ? hr : S_OK;
}

// An owned BSTR, freed when the holder goes.
class Bstr {
public:
    Bstr() noexcept = default;
    /// A copy of `text`; raises E_OUTOFMEMORY when it can't be allocated.
    explicit Bstr(std::u16string_view text) {
        // SysAllocStringLen takes a 32-bit count. Without this test a 64-bit size would be cut by
        // the cast below: 4294967297 units would become 1.
        if (text.size() > static_cast<std::size_t>(UINT_MAX / 2))
            throw ComError(E_OUTOFMEMORY, "string too long");
        // An empty view still yields an allocated, zero-length BSTR, so a null result means that
        // the allocation failed.
        value_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                                   static_cast<UINT>(text.size()));
        if (!value_)
            throw ComError(E_OUTOFMEMORY, "out of memory");
    }
    ~Bstr() { SysFreeString(value_); }
    // Copying would leave two holders freeing the same BSTR.
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;

    BSTR get() const noexcept { return value_; }
    /// For an [out] BSTR argument.
    BSTR* out() noexcept {
        // Any earlier string is freed and the pointer nulled first, because the callee overwrites
        // the slot without looking at it. If the call then stores nothing, the holder stays null
        // and str() gives the empty text.
        SysFreeString(std::exchange(value_, nullptr));
        return &value_;
    }
    /// The text; a null BSTR is the empty one.
    std::u16string str() const {
        // The length comes from the BSTR's own count rather than a search for a terminator, so
        // embedded null characters survive.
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
    // GetErrorInfo takes the error object off the thread, so the description can be fetched once
    // per failure, and another COM call made first could replace it. S_FALSE means there is none,
    // hence the comparison with S_OK instead of a sign test.
    if (GetErrorInfo(0, &info) != S_OK || !info)
        return {};
    const tessmark::ComPtr<IErrorInfo> holder = tessmark::ComPtr<IErrorInfo>::adopt(info);
    Bstr description;
    if (holder->GetDescription(description.out()) < 0)
        return {};
    std::string text = tessmark::ToUtf8(description.str());
    // Trailing line ends are dropped so the text fits inside a longer message: "bad token\r\n"
    // becomes "bad token".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// A raising operation's failure code becomes a ComError.
HRESULT Check(HRESULT hr) {
    // S_FALSE passes as success. Callers recognise "nothing there" by the null pointer or null
    // BSTR that comes with it.
    if (hr < 0)
        throw ComError(hr, ErrorDescription());
    return hr;
}

// Raising operations: the test hook first, then the work; a failed
// allocation raises E_OUTOFMEMORY like any other DOM failure.
template <typename Work> auto Raising(const char* operation, Work&& work) {
    // The injected failure is raised before the work starts, so the wrapped object is left
    // untouched.
    if (const HRESULT hr = InjectedFault(operation); hr < 0)
        throw ComError(hr, std::string("injected fault: ") + operation);
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw ComError(E_OUTOFMEMORY, "out of memory");
    }
}

// Code-returning operations: nothing escapes.
template <typename Work> HRESULT Returning(const char* operation, Work&& work) noexcept {
    if (const HRESULT hr = InjectedFault(operation); hr < 0)
        return hr;
    // Bstr and Wrap can raise inside the work. CallGuarded turns that into a result code, which
    // this function needs because it is noexcept and an escaping exception would end the process.
    return CallGuarded(std::forward<Work>(work));
}

// Turns a raw interface pointer, whose reference the caller owns, into a counted adapter object.
// Null gives a null ComPtr, which is how a missing child, sibling or attribute reaches the caller.
template <typename T, typename Interface> tessmark::ComPtr<T> Wrap(Interface* raw) {
    if (!raw)
        return nullptr;
    T* object = nullptr;
    try {
        object = new T(raw);
    } catch (...) {
        // The object that would have adopted the reference was not built, so it is released here;
        // otherwise it would leak.
        raw->Release();
        throw;
    }
    // A new object already counts one reference. Adopting takes that one over, where adding
    // another would keep the object alive for good.
    return tessmark::ComPtr<T>::adopt(object);
}

} // namespace

void SetFaultHookForTesting(FaultHook hook) noexcept {
    faultHook.store(hook);
}

// ---- XmlNode ---------------------------------------------------------------

XmlNode::XmlNode(IXMLDOMNode* node) noexcept : node_(tessmark::ComPtr<IXMLDOMNode>::adopt(node)) {}

// Defined here rather than in the header, which only forward-declares the MSXML interfaces:
// releasing through the ComPtr member needs the complete type. The other destructors below are
// here for the same reason.
XmlNode::~XmlNode() = default;

std::int32_t XmlNode::nodeType() {
    return Raising("nodeType", [&] {
        DOMNodeType type = NODE_INVALID;
        Check(node_->get_nodeType(&type));
        return static_cast<std::int32_t>(type);
    });
}

std::u16string XmlNode::nodeName() {
    return Raising("nodeName", [&] {
        Bstr name;
        Check(node_->get_nodeName(name.out()));
        return name.str();
    });
}

// Each call builds a new wrapper, so two calls give different XmlNode objects for the same DOM
// node; comparing the pointers doesn't compare nodes.
tessmark::ComPtr<XmlNode> XmlNode::firstChild() {
    return Raising("firstChild", [&] {
        IXMLDOMNode* child = nullptr;
        Check(node_->get_firstChild(&child));
        return Wrap<XmlNode>(child);
    });
}

tessmark::ComPtr<XmlNode> XmlNode::nextSibling() {
    return Raising("nextSibling", [&] {
        IXMLDOMNode* sibling = nullptr;
        Check(node_->get_nextSibling(&sibling));
        return Wrap<XmlNode>(sibling);
    });
}

tessmark::ComPtr<XmlNamedNodeMap> XmlNode::attributes() {
    return Raising("attributes", [&] {
        IXMLDOMNamedNodeMap* map = nullptr;
        Check(node_->get_attributes(&map));
        return Wrap<XmlNamedNodeMap>(map);
    });
}

std::u16string XmlNode::text() {
    return Raising("text", [&] {
        Bstr text;
        Check(node_->get_text(text.out()));
        return text.str();
    });
}

HRESULT XmlNode::getText(std::u16string& out) noexcept {
    return Returning("text", [&] {
        Bstr text;
        const HRESULT hr = node_->get_text(text.out());
        // `out` is written on success alone and keeps its old content after a failure. The DOM's
        // success code is passed on unchanged, so S_FALSE with a null BSTR empties `out` and
        // returns S_FALSE.
        if (hr >= 0)
            out = text.str();
        return hr;
    });
}

std::u16string XmlNode::xml() {
    return Raising("xml", [&] {
        Bstr xml;
        Check(node_->get_xml(xml.out()));
        return xml.str();
    });
}

HRESULT XmlNode::getXml(std::u16string& out) noexcept {
    return Returning("xml", [&] {
        Bstr xml;
        const HRESULT hr = node_->get_xml(xml.out());
        if (hr >= 0)
            out = xml.str();
        return hr;
    });
}

tessmark::ComPtr<XmlNodeList> XmlNode::selectNodes(std::u16string_view expression) {
    return Raising("selectNodes", [&] {
        const Bstr query(expression);
        IXMLDOMNodeList* list = nullptr;
        Check(node_->selectNodes(query.get(), &list));
        // A selection that matches nothing is still a list, of length 0. A null list is therefore
        // treated as a failure, unlike a null child or attribute.
        if (!list)
            throw ComError(E_FAIL, "no node list");
        return Wrap<XmlNodeList>(list);
    });
}

// ---- XmlDocument -----------------------------------------------------------

XmlDocument::XmlDocument(IXMLDOMDocument2* document) noexcept
    : XmlNode(document), document_(document) {} // the node adopts; document_ adds its own

XmlDocument::~XmlDocument() = default;

bool XmlDocument::loadXML(const char16_t* text) {
    return Raising("loadXML", [&] {
        const Bstr source(text ? std::u16string_view(text) : std::u16string_view());
        VARIANT_BOOL parsed = VARIANT_FALSE;
        // Malformed text is reported through `parsed`, not through a failure code, so Check raises
        // for other failures and the flag decides between true and false.
        Check(document_->loadXML(source.get(), &parsed));
        parseError_.clear();
        if (parsed != VARIANT_FALSE)
            return true;
        IXMLDOMParseError* error = nullptr;
        if (document_->get_parseError(&error) >= 0 && error) {
            const tessmark::ComPtr<IXMLDOMParseError> holder =
                tessmark::ComPtr<IXMLDOMParseError>::adopt(error);
            Bstr reason;
            if (holder->get_reason(reason.out()) >= 0)
                parseError_ = tessmark::ToUtf8(reason.str());
        }
        // Guarantees a non-empty reason after a failed parse, even when the DOM's parse error
        // can't be read.
        if (parseError_.empty())
            parseError_ = "not well-formed";
        return false;
    });
}

bool XmlDocument::loadXML(std::string_view narrow) {
    // MultiByteToWideChar takes its length as an int, so a larger size can't be passed.
    if (narrow.size() > static_cast<std::size_t>(INT_MAX))
        throw ComError(E_OUTOFMEMORY, "text too long");
    std::u16string text;
    // The conversion function rejects a length of 0, so empty input skips it and goes on as empty
    // text.
    if (!narrow.empty()) {
        const int size = static_cast<int>(narrow.size());
        // The first call measures and the second fills. With an explicit length no terminator is
        // counted or written; the u16string supplies its own for the call below.
        const int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), size, nullptr, 0);
        text.resize(static_cast<std::size_t>(units > 0 ? units : 0));
        if (units > 0)
            MultiByteToWideChar(CP_ACP, 0, narrow.data(), size,
                                reinterpret_cast<wchar_t*>(text.data()), units);
    }
    // The UTF-16 overload does the parsing, the hook query and the upkeep of the parse error. It
    // takes a bare pointer, so the text ends at the first null character.
    return loadXML(text.c_str());
}

tessmark::ComPtr<XmlNode> XmlDocument::documentElement() {
    return Raising("documentElement", [&] {
        IXMLDOMElement* element = nullptr;
        Check(document_->get_documentElement(&element));
        // An element is a node: its interface extends IXMLDOMNode.
        return Wrap<XmlNode>(static_cast<IXMLDOMNode*>(element));
    });
}

void XmlDocument::setProperty(std::u16string_view name, std::u16string_view value) {
    Raising("setProperty", [&] {
        const Bstr propertyName(name);
        Bstr propertyValue(value);
        VARIANT variant;
        VariantInit(&variant);
        variant.vt = VT_BSTR;
        // The VARIANT merely borrows the string. Calling VariantClear on it would free the BSTR a
        // second time when propertyValue goes.
        variant.bstrVal = propertyValue.get(); // still owned by propertyValue
        Check(document_->setProperty(propertyName.get(), variant));
        // Reached after the DOM accepted the value, so a refused language leaves the recorded one
        // as it was.
        if (name == u"SelectionLanguage")
            selectionLanguage_ = value;
    });
}

HRESULT CreateXmlDocument(tessmark::ComPtr<XmlDocument>& out) noexcept {
    // Cleared before the hook is asked, so an injected failure also leaves the caller with null.
    out = nullptr;
    return Returning("CreateXmlDocument", [&] {
        IXMLDOMDocument2* document = nullptr;
        HRESULT hr = CoCreateInstance(kClsidDomDocument30, nullptr, CLSCTX_INPROC_SERVER,
                                      kIidXmlDomDocument2, reinterpret_cast<void**>(&document));
        if (hr < 0)
            return hr;
        if (!document)
            return E_POINTER;
        out = Wrap<XmlDocument>(document);
        // Nothing outside the text itself is ever loaded: no external DTD or entity.
        hr = document->put_resolveExternals(VARIANT_FALSE);
        // A document whose setting was refused is released rather than handed out still able to
        // load externals.
        if (hr < 0)
            out = nullptr;
        return hr < 0 ? hr : S_OK;
    });
}

// ---- XmlNamedNodeMap -------------------------------------------------------

XmlNamedNodeMap::XmlNamedNodeMap(IXMLDOMNamedNodeMap* map) noexcept
    : map_(tessmark::ComPtr<IXMLDOMNamedNodeMap>::adopt(map)) {}

XmlNamedNodeMap::~XmlNamedNodeMap() = default;

tessmark::ComPtr<XmlNode> XmlNamedNodeMap::getNamedItem(std::u16string_view name) {
    return Raising("getNamedItem", [&] {
        const Bstr itemName(name);
        IXMLDOMNode* item = nullptr;
        Check(map_->getNamedItem(itemName.get(), &item));
        return Wrap<XmlNode>(item);
    });
}

// ---- XmlNodeList -----------------------------------------------------------

XmlNodeList::XmlNodeList(IXMLDOMNodeList* list) noexcept
    : list_(tessmark::ComPtr<IXMLDOMNodeList>::adopt(list)) {}

XmlNodeList::~XmlNodeList() = default;

HRESULT XmlNodeList::length(std::int32_t* out) noexcept {
    return Returning("length", [&] {
        // This test runs after the hook, so an injected failure takes precedence over E_POINTER.
        if (out == nullptr)
            return E_POINTER;
        long count = 0;
        const HRESULT hr = list_->get_length(&count);
        if (hr >= 0)
            *out = static_cast<std::int32_t>(count);
        return hr;
    });
}

HRESULT XmlNodeList::item(std::int32_t index, tessmark::ComPtr<XmlNode>& out) noexcept {
    out = nullptr;
    return Returning("item", [&] {
        IXMLDOMNode* node = nullptr;
        const HRESULT hr = list_->get_item(index, &node);
        if (hr < 0)
            return hr;
        out = Wrap<XmlNode>(node);
        // The answer follows from the node, not from the DOM's code: with 3 nodes, index 2 gives
        // S_OK, while index 3 yields a null node and so S_FALSE.
        return out ? S_OK : S_FALSE;
    });
}

} // namespace xmldom
