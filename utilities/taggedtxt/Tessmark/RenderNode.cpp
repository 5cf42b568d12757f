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

} // namespace

HRESULT TaggedTextComponent::RenderNode(Resolution& call, const ComPtr<XmlNode>& node) {
    char16_t valueText[kValueTextSize]; // filled only by the fields that have a value
    valueText[0] = u'\0';
    HRESULT result = S_OK;

    // The node's own style attribute, else the body style; never inherited.
    std::optional<std::u16string> ownStyle;
    if (ComPtr<xmldom::XmlNamedNodeMap> attributes = node->attributes()) {
        if (ComPtr<XmlNode> attribute = attributes->getNamedItem(attrStyle)) {
            std::u16string value;
            if (attribute->getText(value) >= 0)
                ownStyle = std::move(value);
        }
    }
    const std::optional<std::u16string>& style = ownStyle ? ownStyle : call.bodyStyle;
    const char16_t* nodeStyle = style ? style->c_str() : nullptr;

    const std::int32_t type = node->nodeType();
    if (type == xmldom::NODE_TEXT || type == xmldom::NODE_CDATA_SECTION) {
        const std::u16string text = node->text();
        (void)call.AppendText(text.c_str(), nodeStyle);
        return S_OK;
    }

    const bool captions = call.captions;
    const std::u16string name = node->nodeName();
    if (name == u"body") {
        if (ownStyle) {
            try {
                call.bodyStyle = *ownStyle;
            } catch (const std::bad_alloc&) {
                call.bodyStyle.reset();
            }
        }
        return S_OK;
    } else if (name == u"currtime" || name == u"currdate") {
        const bool time = name == u"currtime";
        if (captions) {
            (void)call.AppendText(time ? captionCurrentTime : captionCurrentDate, nodeStyle);
        } else {
            result = time ? FormatCurrentTime(valueText) : FormatCurrentDate(valueText);
            if (result < 0)
                return Report(result);
        }
    } else if (name == u"docname" || name == u"docpath") {
        const bool fileName = name == u"docname";
        if (captions) {
            (void)call.AppendText(fileName ? captionDocName : captionDocPath, nodeStyle);
        } else {
            if (!call.docPath)
                return E_FAIL; // not reported: the walk writes the literal fallback
            // Linux and Windows paths alike: the last slash or backslash separates
            // the folder from the file name. A file directly under the root has "/"
            // as its folder; a lone leading backslash leaves the folder empty.
            const std::u16string_view path(call.docPath);
            const std::size_t separator = path.find_last_of(u"/\\");
            if (separator != std::u16string_view::npos) {
                if (fileName) {
                    const std::u16string after(path.substr(separator + 1));
                    (void)call.AppendText(after.c_str(), nodeStyle);
                } else if (separator == 0 && path[0] == u'/') {
                    CopyBounded(path.substr(0, 1), valueText);
                } else {
                    CopyBounded(path.substr(0, separator), valueText);
                }
            }
        }
    } else if (name == u"lastmodified" || name == u"datecreated") {
        const bool modified = name == u"lastmodified";
        if (captions) {
            (void)call.AppendText(modified ? captionLastModified : captionCreationDate, nodeStyle);
        } else {
            // Failures leave valueText empty and are not the node's failure.
            (void)(modified ? FormatFileModified(call.docPath, valueText)
                            : FormatFileCreated(call.docPath, valueText));
        }
    } else if (name == u"p") {
        (void)call.AppendParagraph(nodeStyle);
    } else if (name == u"intstgxml") {
        result = RenderDataLookup(call, node, nodeStyle);
        if (result < 0)
            return Report(result);
    } else {
        // Any other node is written as its own mark-up.
        std::u16string xml;
        result = node->getXml(xml);
        if (result < 0)
            return Report(result);
        (void)call.AppendText(xml.c_str(), nodeStyle);
    }

    if (valueText[0] != u'\0')
        (void)call.AppendText(valueText, nodeStyle);
    return result;
}

} // namespace tessmark
