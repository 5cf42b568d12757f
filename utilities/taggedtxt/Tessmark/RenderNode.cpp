// Rendering of one mark-up node: text, paragraph breaks, the body style, the
// field elements in value and caption mode, and unrecognised nodes.
#include "Tessmark.h"

#include "FieldFormat.h"
#include "diagnostics/ErrorLog.h"

#include <new>
#include <string_view>

namespace tessmark {
namespace {

using diagnostics::Report;
using xmldom::XmlNode;

// Room of a field value, terminator included.
constexpr std::size_t kValueTextSize = 260;

// Copies at most kValueTextSize - 1 code units of `text` into `out`, never
// ending on the first half of a surrogate pair.
void CopyBounded(std::u16string_view text, char16_t (&out)[kValueTextSize]) {
    std::size_t n = text.size() < kValueTextSize - 1 ? text.size() : kValueTextSize - 1;
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF)
        --n;
    text.copy(out, n);
    out[n] = u'\0';
}

// What a field element's renderer works with: the call, the node, its own
// style attribute, the style it is written in, and the room for a value
// written after it.
struct FieldCall {
    Resolution& call;
    const XmlNode& node;
    const std::optional<std::u16string>& ownStyle;
    const char16_t* style;
    char16_t (&valueText)[kValueTextSize];
};

} // namespace

// The field elements' renderers, one per element name (two names share one
// where they differ only in what they read).
struct FieldRendering {
    using Render = HRESULT (*)(TaggedTextComponent& component, FieldCall& field);
    struct Entry {
        std::u16string_view name;
        Render render;
    };

    static HRESULT Body(TaggedTextComponent&, FieldCall& field) {
        if (field.ownStyle) {
            try {
                field.call.bodyStyle = *field.ownStyle;
            } catch (const std::bad_alloc&) {
                field.call.bodyStyle.reset();
            }
        }
        return S_OK;
    }

    template <bool time> static HRESULT Clock(TaggedTextComponent& component, FieldCall& field) {
        if (field.call.captions) {
            (void)field.call.AppendText(
                time ? component.captionCurrentTime : component.captionCurrentDate, field.style);
            return S_OK;
        }
        const HRESULT result =
            time ? FormatCurrentTime(field.valueText) : FormatCurrentDate(field.valueText);
        return result < 0 ? Report(result) : result;
    }

    template <bool fileName>
    static HRESULT DocumentPath(TaggedTextComponent& component, FieldCall& field) {
        if (field.call.captions) {
            (void)field.call.AppendText(
                fileName ? component.captionDocName : component.captionDocPath, field.style);
            return S_OK;
        }
        if (!field.call.docPath)
            return E_FAIL; // not reported: the walk writes the literal fallback
        // Linux and Windows paths alike: the last slash or backslash separates
        // the folder from the file name. A file directly under the root has "/"
        // as its folder; a lone leading backslash leaves the folder empty.
        const std::u16string_view path(field.call.docPath);
        const std::size_t separator = path.find_last_of(u"/\\");
        if (separator == std::u16string_view::npos)
            return S_OK;
        if (fileName) {
            const std::u16string after(path.substr(separator + 1));
            (void)field.call.AppendText(after.c_str(), field.style);
        } else if (separator == 0 && path[0] == u'/') {
            CopyBounded(path.substr(0, 1), field.valueText);
        } else {
            CopyBounded(path.substr(0, separator), field.valueText);
        }
        return S_OK;
    }

    template <bool modified>
    static HRESULT FileDate(TaggedTextComponent& component, FieldCall& field) {
        if (field.call.captions) {
            (void)field.call.AppendText(modified ? component.captionLastModified
                                                 : component.captionCreationDate,
                                        field.style);
            return S_OK;
        }
        // Failures leave valueText empty and are not the node's failure.
        (void)(modified ? FormatFileModified(field.call.docPath, field.valueText)
                        : FormatFileCreated(field.call.docPath, field.valueText));
        return S_OK;
    }

    static HRESULT Paragraph(TaggedTextComponent&, FieldCall& field) {
        (void)field.call.AppendParagraph(field.style);
        return S_OK;
    }

    static HRESULT DataLookup(TaggedTextComponent& component, FieldCall& field) {
        const HRESULT result = component.RenderDataLookup(field.call, field.node, field.style);
        return result < 0 ? Report(result) : result;
    }

    static constexpr Entry kFields[] = {
        {u"body", Body},
        {u"currtime", Clock<true>},
        {u"currdate", Clock<false>},
        {u"docname", DocumentPath<true>},
        {u"docpath", DocumentPath<false>},
        {u"lastmodified", FileDate<true>},
        {u"datecreated", FileDate<false>},
        {u"p", Paragraph},
        {u"intstgxml", DataLookup},
    };

    /// The renderer of the element `node`, by its name; null for any other.
    static Render Find(const XmlNode& node) {
        for (const Entry& entry : kFields) {
            if (node.hasName(entry.name))
                return entry.render;
        }
        return nullptr;
    }
};

HRESULT TaggedTextComponent::RenderNode(Resolution& call, const XmlNode& node) {
    char16_t valueText[kValueTextSize]; // filled only by the fields that have a value
    valueText[0] = u'\0';
    HRESULT result = S_OK;

    // The node's own style attribute, else the body style; never inherited.
    std::optional<std::u16string> ownStyle;
    if (const xmldom::XmlNamedNodeMap attributes = node.attributes()) {
        if (const XmlNode attribute = attributes.getNamedItem(attrStyle)) {
            std::u16string value;
            if (attribute.getText(value) >= 0)
                ownStyle = std::move(value);
        }
    }
    const std::optional<std::u16string>& style = ownStyle ? ownStyle : call.bodyStyle;
    const char16_t* nodeStyle = style ? style->c_str() : nullptr;

    const std::int32_t type = node.nodeType();
    if (type == xmldom::NODE_TEXT || type == xmldom::NODE_CDATA_SECTION) {
        call.text.clear();
        if (const HRESULT hr = node.appendText(call.text); hr < 0)
            throw ComError(hr, "text");
        (void)call.AppendText(call.text.c_str(), nodeStyle);
        return S_OK;
    }

    if (const FieldRendering::Render render = FieldRendering::Find(node)) {
        FieldCall field{call, node, ownStyle, nodeStyle, valueText};
        result = render(*this, field);
        if (result < 0)
            return result;
    } else {
        // Any other node is written as its own mark-up.
        result = node.getXml(call.text);
        if (result < 0)
            return Report(result);
        (void)call.AppendText(call.text.c_str(), nodeStyle);
    }

    if (valueText[0] != u'\0')
        (void)call.AppendText(valueText, nodeStyle);
    return result;
}

} // namespace tessmark
