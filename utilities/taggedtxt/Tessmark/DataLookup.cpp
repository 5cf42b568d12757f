// Data-lookup elements: the texts that an XPath selects in the documents of a
// source-data stream, or the last step of the path in caption mode.
#include "Tessmark.h"

#include "diagnostics/ErrorLog.h"

#include <new>
#include <string_view>

namespace tessmark {
namespace {

using diagnostics::Report;
using xmldom::XmlNode;

constexpr const char16_t* kSourcePath = u"TaggedTxtData";

void Write(Resolution& call, std::u16string_view run, const char16_t* style) {
    const std::u16string text(run);
    (void)call.AppendText(text.c_str(), style);
}

// Caption mode: the last step of the path, or for an attribute step the
// element before it, a backslash and the attribute's name.
void RenderCaptionOfSelect(Resolution& call, const char16_t* select, const char16_t* style) {
    const std::u16string_view s(select);
    const std::size_t cut = s.rfind(u'/');
    if (cut == std::u16string_view::npos) {
        Write(call, s, style);
        return;
    }
    const std::u16string_view last = s.substr(cut + 1);
    if (last.empty() || last.front() != u'@') {
        Write(call, last, style);
        return;
    }
    const std::u16string_view attribute = last.substr(1);
    const std::u16string_view before = s.substr(0, cut);
    const std::size_t previous = before.rfind(u'/');
    if (previous == std::u16string_view::npos) {
        Write(call, attribute, style);
        return;
    }
    Write(call, before.substr(previous + 1), style);
    Write(call, u"\\", style);
    Write(call, attribute, style);
}

} // namespace

HRESULT TaggedTextComponent::RenderDataLookup(Resolution& call, const PlanLookup& lookup,
                                              const char16_t* style) {
    if (!lookup.hasAttributes)
        return Report(E_FAIL);
    const std::optional<std::u16string>& stream = lookup.stream;
    const std::optional<std::u16string>& select = lookup.select;
    if (call.captions) {
        if (select)
            RenderCaptionOfSelect(call, select->c_str(), style);
        return S_OK; // an element without a select attribute has no caption
    }
    const std::optional<std::u16string>& alt = lookup.alt;

    const HRESULT r = LookupSourceText(call, stream ? stream->c_str() : nullptr,
                                       select ? select->c_str() : nullptr, style);
    if (r == S_OK)
        return r;
    if (alt)
        (void)(alt->empty() ? call.AppendText(u" ", style) : call.AppendText(*alt, style));
    if (r < 0)
        Report(r);
    return r;
}

// Find: the next cached document of `stream` after `search.start`; the first
// miss of a call asks the provider once. S_FALSE when there is none left.
HRESULT TaggedTextComponent::FindSourceDocument(const char16_t* stream, SourceSearch& search,
                                                StorageItem*& item) {
    item = nullptr;
    std::uint32_t index = 0;
    (void)sourceCache.FindAndGetItem(search.start, kSourcePath, stream, &item, &index);
    if (!item && search.mayFetch) {
        search.mayFetch = false;
        if (FetchSourceData(kSourcePath, stream) < 0)
            return S_FALSE;
        const HRESULT hr =
            sourceCache.FindAndGetItem(search.start, kSourcePath, stream, &item, &index);
        if (hr < 0)
            return Report(hr);
    }
    search.mayFetch = false;
    if (!item)
        return S_FALSE;
    search.start = index + 1; // the next search resumes after this document
    return S_OK;
}

// Select: what `expression` selects in `item`, from the item's memo when it
// has one (a cached document never changes: what an expression selected in
// it once, it selects again), else through the DOM, its texts collected in
// full under a hold on the tree before anything is written. S_FALSE when the
// document is passed over: no root, or the expression fails there (that
// failure is remembered; others may pass). E_OUTOFMEMORY once the call's
// XPath work budget is spent.
HRESULT TaggedTextComponent::SelectSourceTexts(StorageItem& item, std::u16string_view expression,
                                               xmldom::XPathBudget& budget, SourceSelection& out) {
    out.known = item.FindSelection(expression);
    if (out.known)
        return S_OK;
    item.GetContents(nullptr, nullptr, nullptr, &out.tree);
    // The one place that catches raised DOM errors.
    try {
        const XmlNode root = out.tree.documentElement();
        if (!root)
            throw ComError(E_POINTER, "document has no root element");
        out.list = root.selectNodes(expression, budget);
    } catch (const ComError& error) {
        if (budget.Exhausted())
            return E_OUTOFMEMORY; // not this document's failure: nothing is remembered
        if (error.code() == E_FAIL) {
            Selection failed;
            failed.failed = true;
            sourceCache.KeepSelection(item, expression, std::move(failed));
        }
        return S_FALSE;
    } catch (const std::bad_alloc&) {
        return S_FALSE;
    }
    if (const HRESULT hr = out.list.length(&out.length); hr < 0)
        return Report(hr);
    try {
        out.fresh.texts.reserve(static_cast<std::size_t>(out.length));
    } catch (const std::bad_alloc&) {
        // Collected as far as room allows, as below.
    }
    XmlNode node;
    for (std::int32_t i = 0; i < out.length; ++i) {
        std::u16string text;
        HRESULT hr = out.list.item(i, node);
        if (hr >= 0 && node)
            hr = node.getText(text);
        if (hr < 0) {
            out.failure = Report(hr);
            out.resumeAt = i;
            break;
        }
        if (!node)
            continue;
        try {
            out.fresh.texts.push_back(std::move(text));
        } catch (const std::bad_alloc&) {
            out.resumeAt = i; // the rest is read again as it is written
            break;
        }
    }
    return S_OK;
}

// Write: the selected texts to the sink, in order, up to the output limit; a
// fresh, complete selection is kept as the item's memo unless a callback
// destroyed the item meanwhile. A selection whose collection ended early
// writes what it collected, then reads the rest as it writes it.
HRESULT TaggedTextComponent::WriteSourceTexts(Resolution& call, StorageItem& item,
                                              std::u16string_view expression,
                                              SourceSelection& selected, const char16_t* style,
                                              bool& found) {
    if (selected.known) {
        for (const std::u16string& text : selected.known->texts) {
            found = true;
            if (call.AppendText(text, style) < 0 && call.overLimit)
                break;
        }
        return S_OK;
    }
    const std::uint64_t generation = sourceCache.Generation();
    for (const std::u16string& text : selected.fresh.texts) {
        if (call.overLimit)
            return S_OK;
        found = true;
        (void)call.AppendText(text, style);
    }
    if (selected.failure < 0)
        return selected.failure;
    if (selected.resumeAt < 0) {
        if (!call.overLimit && sourceCache.Generation() == generation)
            sourceCache.KeepSelection(item, expression, std::move(selected.fresh));
        return S_OK;
    }
    XmlNode node;
    for (std::int32_t i = selected.resumeAt; i < selected.length && !call.overLimit; ++i) {
        HRESULT hr = selected.list.item(i, node);
        if (hr >= 0 && node)
            hr = node.getText(call.text);
        if (hr < 0)
            return Report(hr);
        if (node) {
            found = true;
            (void)call.AppendText(call.text.c_str(), style);
        }
    }
    return S_OK;
}

HRESULT TaggedTextComponent::LookupSourceText(Resolution& call, const char16_t* stream,
                                              const char16_t* select, const char16_t* style) {
    if (!select)
        return Report(E_INVALIDARG);
    ApplyPendingClear();
    SourceSearch search;
    bool found = false;
    while (!found) {
        StorageItem* item = nullptr;
        if (const HRESULT hr = FindSourceDocument(stream, search, item); hr != S_OK)
            return hr < 0 ? hr : S_FALSE;
        if (select[0] != u'/')
            continue;
        const std::u16string_view expression(select);
        SourceSelection selected;
        if (const HRESULT hr = SelectSourceTexts(*item, expression, call.xpathWork, selected);
            hr != S_OK) {
            if (call.xpathWork.Exhausted())
                call.StopForXPathWork();
            if (hr < 0)
                return hr;
            continue;
        }
        if (const HRESULT hr = WriteSourceTexts(call, *item, expression, selected, style, found);
            hr < 0)
            return hr;
    }
    return S_OK;
}

} // namespace tessmark
