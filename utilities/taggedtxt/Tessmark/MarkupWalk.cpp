// The mark-up check, the resolution of tagged text, and the tree walk.
#include "Tessmark.h"

#include "diagnostics/ErrorLog.h"

#include <string>

namespace tessmark {

using diagnostics::Report;
using xmldom::XmlNode;

namespace {

// Whether the terminated `text` is `known`, read in one pass: it stops at the
// first difference, and `known` holds no NUL, so it never reads past the end
// of a shorter text.
bool IsSameText(const std::u16string& known, const char16_t* text) noexcept {
    const std::size_t n = known.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] != known[i])
            return false;
    }
    return text[n] == u'\0';
}

} // namespace

bool Resolution::Spend(std::size_t units) noexcept {
    if (overLimit || units > kOutputLimit - written) {
        overLimit = true;
        return false;
    }
    written += units;
    return true;
}

HRESULT Resolution::AppendText(const char16_t* text, const char16_t* style) {
    if (!Spend(text ? std::char_traits<char16_t>::length(text) : 0))
        return E_OUTOFMEMORY;
    return sink.AppendText(text, style);
}

HRESULT Resolution::AppendParagraph(const char16_t* style) {
    if (!Spend(1))
        return E_OUTOFMEMORY;
    return sink.AppendParagraph(style);
}

HRESULT TaggedTextComponent::CreateMarkupDocument(bool setSelection) {
    ComPtr<xmldom::XmlDocument> document;
    if (const HRESULT hr = xmldom::CreateXmlDocument(document); hr < 0)
        return Report(hr);
    markupDoc = std::move(document);
    if (setSelection) {
        if (const HRESULT hr = SetXPathSelection(markupDoc); hr < 0)
            return Report(hr);
    }
    return S_OK;
}

HRESULT TaggedTextComponent::CheckMarkup(const char16_t* text) {
    // Exact, case-sensitive code units; a shorter text stops at its NUL.
    static constexpr char16_t kDeclaration[] = u"<?xml";
    for (std::size_t i = 0; i + 1 < std::size(kDeclaration); ++i) {
        if (text[i] != kDeclaration[i])
            return S_FALSE;
    }
    if (!markupDoc) {
        if (const HRESULT hr = CreateMarkupDocument(true); hr < 0)
            return hr;
    }
    markupDocText.reset();
    return markupDoc->loadXML(text) ? S_OK : S_FALSE;
}

HRESULT TaggedTextComponent::ResolveMarkup(const char16_t* markup, TextSink* sink, bool captions) {
    if (!markupDoc) {
        if (const HRESULT hr = CreateMarkupDocument(false); hr < 0)
            return hr;
    }
    // A document never changes once parsed, so the mark-up of the last
    // resolution, when it comes again, is walked as it stands.
    if (!markupDocText || !IsSameText(*markupDocText, markup)) {
        markupDocText.reset();
        // Mark-up that does not parse produces no output at all.
        if (!markupDoc->loadXML(markup))
            return S_OK;
        markupDocText.emplace(markup);
    }
    if (sink)
        (void)sink->BeginOutput();
    // The tree is held for the call: a callback may reload the document.
    const xmldom::XmlTree tree = markupDoc->tree();
    const XmlNode root = tree.documentElement();
    if (!root || !sink)
        return Report(E_FAIL);
    Resolution call{*sink, captions, docPath, std::nullopt, {}};
    const HRESULT hr = WalkNode(call, root);
    return call.overLimit ? Report(E_OUTOFMEMORY) : hr;
}

HRESULT TaggedTextComponent::WalkNode(Resolution& call, const XmlNode& node) {
    HRESULT result = RenderNode(call, node);
    if (result < 0) {
        // A node that could not be rendered is written as its name.
        const std::u16string name = node.nodeName();
        for (const char16_t* run : {u"<", name.c_str(), u"/>"}) {
            result = call.AppendText(run, nullptr);
            if (result < 0)
                return Report(result);
        }
    }
    for (XmlNode child = node.firstChild(); child && !call.overLimit; child = child.nextSibling())
        (void)WalkNode(call, child);
    return result;
}

} // namespace tessmark
