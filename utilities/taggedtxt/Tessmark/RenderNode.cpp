// Rendering of one step of a mark-up's plan: text, paragraph breaks, the body
// style, the field elements in value and caption mode, and unrecognised nodes.
#include "Tessmark.h"

#include "FieldFormat.h"
#include "diagnostics/ErrorLog.h"

#include <new>
#include <string_view>

namespace tessmark {
namespace {

using diagnostics::Report;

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

// What a field element's renderer works with: the call, the step (its own
// style attribute, a look-up's attributes), the style it is written in, and
// the room for a value written after it.
struct FieldCall {
    Resolution& call;
    const PlanStep& step;
    const char16_t* style;
    char16_t (&valueText)[kValueTextSize];
};

} // namespace

// The field elements' renderers, one per field (two fields share one where
// they differ only in what they read).
struct FieldRendering {
    using Render = HRESULT (*)(TaggedTextComponent& component, FieldCall& field);

    static HRESULT Body(TaggedTextComponent&, FieldCall& field) {
        if (field.step.ownStyle) {
            try {
                field.call.bodyStyle = *field.step.ownStyle;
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
        FieldTimes& times = field.call.times;
        const HRESULT result =
            time ? times.CurrentTime(field.valueText) : times.CurrentDate(field.valueText);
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
            // The name is the path's terminated tail.
            (void)field.call.AppendText(field.call.docPath + separator + 1, field.style);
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
        FieldTimes& times = field.call.times;
        (void)(modified ? times.FileModified(field.call.docPath, field.valueText)
                        : times.FileCreated(field.call.docPath, field.valueText));
        return S_OK;
    }

    static HRESULT Paragraph(TaggedTextComponent&, FieldCall& field) {
        (void)field.call.AppendParagraph(field.style);
        return S_OK;
    }

    static HRESULT DataLookup(TaggedTextComponent& component, FieldCall& field) {
        const HRESULT result =
            component.RenderDataLookup(field.call, *field.step.lookup, field.style);
        return result < 0 ? Report(result) : result;
    }

    /// The renderers, indexed by Field.
    static constexpr Render kRenderers[] = {
        Body,           Clock<true>,     Clock<false>, DocumentPath<true>, DocumentPath<false>,
        FileDate<true>, FileDate<false>, Paragraph,    DataLookup,
    };
    static_assert(std::size(kRenderers) == std::size(kFieldNames));
};

HRESULT TaggedTextComponent::RenderStep(Resolution& call, const PlanStep& step) {
    // The node's own style attribute, else the body style; never inherited.
    const std::optional<std::u16string>& style = step.ownStyle ? step.ownStyle : call.bodyStyle;
    const char16_t* nodeStyle = style ? style->c_str() : nullptr;

    switch (step.kind) {
    case PlanStep::Kind::Text:
    case PlanStep::Kind::Markup:
        // Any node other than text or a field is written as its own mark-up.
        (void)call.AppendText(step.text, nodeStyle);
        return S_OK;
    case PlanStep::Kind::Unrendered:
        return Report(step.failure);
    case PlanStep::Kind::Field:
        break;
    }

    char16_t valueText[kValueTextSize]; // filled only by the fields that have a value
    valueText[0] = u'\0';
    FieldCall field{call, step, nodeStyle, valueText};
    const HRESULT result =
        FieldRendering::kRenderers[static_cast<std::size_t>(step.field)](*this, field);
    if (result < 0)
        return result;
    if (valueText[0] != u'\0')
        (void)call.AppendText(valueText, nodeStyle);
    return result;
}

} // namespace tessmark
