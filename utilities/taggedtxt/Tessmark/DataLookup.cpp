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

// An attribute's value; none when the attribute is missing or its read fails.
std::optional<std::u16string> ReadAttribute(xmldom::XmlNamedNodeMap& attributes,
                                            const std::u16string& name) {
    ComPtr<XmlNode> attribute = attributes.getNamedItem(name);
    if (!attribute)
        return std::nullopt;
    std::u16string value;
    if (attribute->getText(value) < 0)
        return std::nullopt;
    return value;
}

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

HRESULT TaggedTextComponent::RenderDataLookup(Resolution& call, const ComPtr<XmlNode>& node,
                                              const char16_t* style) {
    ComPtr<xmldom::XmlNamedNodeMap> attributes = node->attributes();
    if (!attributes)
        return Report(E_FAIL);
    const std::optional<std::u16string> stream = ReadAttribute(*attributes, attrStream);
    const std::optional<std::u16string> select = ReadAttribute(*attributes, attrSelect);
    if (call.captions) {
        if (select)
            RenderCaptionOfSelect(call, select->c_str(), style);
        return S_OK; // an element without a select attribute has no caption
    }
    const std::optional<std::u16string> alt = ReadAttribute(*attributes, attrAlt);

    const HRESULT r = LookupSourceText(call, stream ? stream->c_str() : nullptr,
                                       select ? select->c_str() : nullptr, style);
    if (r == S_OK)
        return r;
    if (alt)
        (void)call.AppendText(alt->empty() ? u" " : alt->c_str(), style);
    if (r < 0)
        Report(r);
    return r;
}

HRESULT TaggedTextComponent::LookupSourceText(Resolution& call, const char16_t* stream,
                                              const char16_t* select, const char16_t* style) {
    if (!select)
        return Report(E_INVALIDARG);
    ApplyPendingClear();
    std::uint32_t start = 0;
    bool mayFetch = true;
    bool found = false;
    HRESULT result = S_OK;
    ComPtr<XmlNode> root;
    ComPtr<xmldom::XmlNodeList> list;
    ComPtr<XmlNode> node;

    while (!found) {
        StorageItem* item = nullptr;
        std::uint32_t index = 0;
        (void)sourceCache.FindAndGetItem(start, kSourcePath, stream, &item, &index);
        if (!item && mayFetch) {
            // Only the first search of a call may ask the provider.
            if (FetchSourceData(kSourcePath, stream) < 0) {
                result = S_FALSE;
                break;
            }
            const HRESULT hr =
                sourceCache.FindAndGetItem(start, kSourcePath, stream, &item, &index);
            if (hr < 0) {
                result = Report(hr);
                break;
            }
        }
        mayFetch = false;
        if (!item) {
            result = S_FALSE;
            break;
        }
        start = index + 1; // the next search resumes after this document
        item->GetContents(nullptr, nullptr, nullptr, &root);
        if (select[0] != u'/')
            continue;

        // A cached document never changes: what an expression selected in
        // it once, it selects again.
        const std::u16string_view expression(select);
        if (const std::shared_ptr<const Selection> known = item->FindSelection(expression)) {
            for (const std::u16string& text : known->texts) {
                found = true;
                if (call.AppendText(text.c_str(), style) < 0 && call.overLimit)
                    break;
            }
            continue;
        }
        const std::uint64_t generation = sourceCache.Generation();
        Selection selection;
        bool remember = true; // false once a text could not be kept

        // The one place that catches raised DOM errors: a document whose
        // selection fails is passed over for the next one.
        try {
            if (!root)
                throw ComError(E_POINTER, "document has no root element");
            list = root->selectNodes(expression);
        } catch (const ComError& error) {
            // The expression's own failure is remembered; others may pass.
            if (error.code() == E_FAIL) {
                selection.failed = true;
                sourceCache.KeepSelection(*item, expression, std::move(selection));
            }
            continue;
        } catch (const std::bad_alloc&) {
            continue;
        }
        if (!list)
            continue;

        std::int32_t length = 0;
        HRESULT hr = list->length(&length);
        if (hr < 0) {
            result = Report(hr);
            break;
        }
        for (std::int32_t i = 0; i < length && result >= 0 && !call.overLimit; ++i) {
            std::u16string text;
            hr = list->item(i, node);
            if (hr >= 0 && node)
                hr = node->getText(text);
            if (hr < 0) {
                result = Report(hr);
            } else if (node) {
                found = true;
                (void)call.AppendText(text.c_str(), style);
                try {
                    if (remember)
                        selection.texts.push_back(std::move(text));
                } catch (const std::bad_alloc&) {
                    remember = false; // the lookup goes on; only the memory is lost
                }
            }
        }
        if (result < 0)
            break;
        // Kept only when complete, and when no callback destroyed the item.
        if (remember && !call.overLimit && sourceCache.Generation() == generation)
            sourceCache.KeepSelection(*item, expression, std::move(selection));
    }
    if (result >= 0 && !found)
        result = S_FALSE;
    return result;
}

} // namespace tessmark
