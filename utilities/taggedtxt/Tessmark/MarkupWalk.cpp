// The mark-up check, the resolution of tagged text, and the tree walk.
#include "Tessmark.h"

#include "diagnostics/ErrorLog.h"

using xmldom::XmlNode;

HRESULT TaggedTextComponent::CreateMarkupDocument(bool setSelection) {
    ComPtr<xmldom::XmlDocument> document;
    HRESULT hr = xmldom::CreateXmlDocument(document);
    if (hr < 0) {
        reportError(hr, nullptr, __FILE__, __LINE__);
        return hr;
    }
    markupDoc = std::move(document);
    if (setSelection) {
        hr = SetXPathSelection(markupDoc);
        if (hr < 0) {
            reportError(hr, nullptr, __FILE__, __LINE__);
            return hr;
        }
    }
    return S_OK;
}

HRESULT TaggedTextComponent::CheckMarkup(const char16_t* text) {
    if (!text) {
        reportError(E_INVALIDARG, nullptr, __FILE__, __LINE__);
        return E_INVALIDARG;
    }
    // Exact, case-sensitive code units; a shorter text stops at its NUL.
    static constexpr char16_t kDeclaration[] = u"<?xml";
    for (std::size_t i = 0; i + 1 < std::size(kDeclaration); ++i) {
        if (text[i] != kDeclaration[i])
            return S_FALSE;
    }
    if (!markupDoc) {
        const HRESULT hr = CreateMarkupDocument(true);
        if (hr < 0)
            return hr;
    }
    return markupDoc->loadXML(text) ? S_OK : S_FALSE;
}

HRESULT TaggedTextComponent::ResolveMarkup(const char16_t* markup, TextSink* sink) {
    if (!markup) {
        reportError(E_INVALIDARG, nullptr, __FILE__, __LINE__);
        return E_INVALIDARG;
    }
    if (!markupDoc) {
        const HRESULT hr = CreateMarkupDocument(false);
        if (hr < 0)
            return hr;
    }
    // Mark-up that does not parse produces no output at all.
    if (!markupDoc->loadXML(markup))
        return S_OK;
    if (sink)
        (void)sink->BeginOutput();
    ComPtr<XmlNode> root = markupDoc->documentElement();
    if (!root) {
        reportError(E_FAIL, nullptr, __FILE__, __LINE__);
        return E_FAIL;
    }
    return WalkNode(root, sink);
}

HRESULT TaggedTextComponent::WalkNode(const ComPtr<XmlNode>& node, TextSink* sink) {
    if (!sink) {
        reportError(E_FAIL, nullptr, __FILE__, __LINE__);
        return E_FAIL;
    }
    HRESULT result = RenderNode(node, sink);
    if (result < 0) {
        // A node that could not be rendered is written as its name.
        const std::u16string name = node->nodeName();
        for (const char16_t* run : {u"<", name.c_str(), u"/>"}) {
            result = sink->AppendText(run, nullptr);
            if (result < 0) {
                reportError(result, nullptr, __FILE__, __LINE__);
                return result;
            }
        }
    }
    for (ComPtr<XmlNode> child = node->firstChild(); child; child = child->nextSibling())
        (void)WalkNode(child, sink);
    return result;
}
