// The two formats that show styles: terminal colours and an HTML page.
#include "OutputFormats.h"

#include <map>

namespace tessmark::cli {
namespace {

// The styles of a render, numbered in order of first use; a null style has
// no number and is shown plain.
class StyleTable {
public:
    // A style's number is its index in names_: emplace changes nothing for a style already in the
    // map, so only a new one is appended. Styles A, B, A give A 0 and B 1. Paragraph calls count
    // as well as text calls.
    explicit StyleTable(const std::vector<SinkCall>& calls) {
        for (const SinkCall& call : calls)
            if (call.style && numbers_.emplace(*call.style, names_.size()).second)
                names_.push_back(*call.style);
    }

    /// The style's number, or -1 for a null style.
    long Number(const std::optional<std::u16string>& style) const {
        // at() throws for a style the constructor did not see, so the table must be built from the
        // same calls that are then formatted.
        return style ? static_cast<long>(numbers_.at(*style)) : -1;
    }
    const std::vector<std::u16string>& Names() const { return names_; }

private:
    std::map<std::u16string, std::size_t> numbers_;
    std::vector<std::u16string> names_;
};

// Terminal looks: colours first, then the colours with an attribute, so
// that the first styles differ most. Past the end they repeat.
constexpr const char* kLooks[] = {
    "31",   "32",   "33",   "34",   "35",   "36",   "1",    "3",    "4",    "1;31",
    "1;32", "1;33", "1;34", "1;35", "1;36", "3;31", "3;32", "3;33", "3;34", "3;35",
    "3;36", "4;31", "4;32", "4;33", "4;34", "4;35", "4;36", "7",
};
constexpr std::size_t kLookCount = sizeof kLooks / sizeof kLooks[0];

// Takes numbers from 0 up; the 28 looks wrap round, so style 28 looks like style 0. The -1 of a
// null style must be handled before this call.
std::string Sgr(long number) {
    return std::string("\x1B[") + kLooks[static_cast<std::size_t>(number) % kLookCount] + "m";
}
constexpr const char* kReset = "\x1B[0m";

// The looks of a run are given for each line, so that a pager that shows
// one line at a time shows it right.
void AppendStyled(std::string& out, const std::string& text, long number) {
    // Keeps -1 away from Sgr, which would turn it into some look.
    if (number < 0 || text.empty()) {
        out += text;
        return;
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        // An empty line gets no codes, and newlines stay outside them: "a\n\nb" in style 0 becomes
        // a coloured a, two bare newlines and a coloured b.
        if (stop > begin)
            out += Sgr(number) + text.substr(begin, stop - begin) + kReset;
        if (end == std::string::npos)
            break;
        out += '\n';
        begin = end + 1;
    }
}

// Covers both quotes as well, since the result is used inside title="..." and not only between
// tags. Bytes of longer UTF-8 sequences are all 0x80 or above, so they match no case and pass
// through whole.
std::string EscapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One hue per style, spread around the colour wheel.
std::string HtmlStyleRule(std::size_t number) {
    // 137 and 360 share no factor, so no hue repeats within 360 styles, and neighbours lie far
    // apart: 0, 137, 274, then 411 - 360 = 51.
    const std::size_t hue = (number * 137) % 360;
    std::string rule =
        ".s" + std::to_string(number) + " { color: hsl(" + std::to_string(hue) + ", 70%, 30%);";
    // Weight and slant cycle by three beside the hue: 0 plain, 1 bold, 2 italic, 3 plain again.
    if (number % 3 == 1)
        rule += " font-weight: bold;";
    if (number % 3 == 2)
        rule += " font-style: italic;";
    return rule + " }\n";
}

// Begins with a space so that it can follow a tag name directly; a null style leaves the tag bare.
std::string ClassAndTitle(const StyleTable& styles, const std::optional<std::u16string>& style) {
    if (!style)
        return "";
    return " class=\"s" + std::to_string(styles.Number(style)) + "\" title=\"" +
           EscapeHtml(ToUtf8(*style)) + "\"";
}

} // namespace

// The legend goes to its own string, replacing what was there, with each style's name shown in the
// look its runs have.
std::string FormatAsAnsi(const std::vector<SinkCall>& calls, std::string& legend) {
    const StyleTable styles(calls);
    std::string out;
    for (const SinkCall& call : calls) {
        if (call.kind == SinkCall::Kind::Text && call.text)
            AppendStyled(out, ToUtf8(*call.text), styles.Number(call.style));
        else if (call.kind == SinkCall::Kind::Paragraph)
            out += '\n';
    }
    // Ends the last line if the calls did not; empty output stays empty.
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    legend.clear();
    for (std::size_t i = 0; i < styles.Names().size(); ++i)
        legend += "  " + Sgr(static_cast<long>(i)) + ToUtf8(styles.Names()[i]) + kReset + "\n";
    return out;
}

std::string FormatAsHtml(const std::vector<SinkCall>& calls, bool captions,
                         const std::string& title) {
    const StyleTable styles(calls);
    // pre-wrap keeps newlines and runs of spaces within a text, and min-height gives a paragraph
    // without text the height of a line.
    std::string css =
        "body { font-family: Georgia, serif; max-width: 46em; margin: 2em auto; padding: 0 1em; "
        "line-height: 1.5; }\n"
        "main p { margin: 0 0 0.6em; white-space: pre-wrap; min-height: 1.5em; }\n"
        "main span[title] { cursor: help; }\n"
        ".mode { font: 0.85em sans-serif; color: #555; border-bottom: 1px solid #ccc; "
        "padding-bottom: 0.4em; }\n"
        ".captions .mode { color: #6b5200; background: #fff3c4; border: 1px dashed #c9a400; "
        "padding: 0.4em; }\n";
    // The index here is the number ClassAndTitle writes into the class, which ties each rule to
    // its elements.
    for (std::size_t i = 0; i < styles.Names().size(); ++i)
        css += HtmlStyleRule(i);

    std::string body;
    const auto openParagraph = [&](const std::optional<std::u16string>& style) {
        body += "<p" + ClassAndTitle(styles, style) + ">";
    };
    // Text may come before the first paragraph call, so a paragraph is open from the start. Two
    // paragraph calls thus give three <p> elements, and no calls give one empty one.
    openParagraph(std::nullopt);
    for (const SinkCall& call : calls) {
        if (call.kind == SinkCall::Kind::Text && call.text) {
            const std::string text = EscapeHtml(ToUtf8(*call.text));
            body += call.style
                        ? "<span" + ClassAndTitle(styles, call.style) + ">" + text + "</span>"
                        : "<span>" + text + "</span>";
        } else if (call.kind == SinkCall::Kind::Paragraph) {
            body += "</p>\n";
            // The call's style belongs to the paragraph it opens, not to the one just closed.
            openParagraph(call.style);
        }
    }
    body += "</p>\n";

    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           EscapeHtml(title) + "</title>\n<style>\n" + css + "</style>\n</head>\n<body" +
           (captions ? " class=\"captions\"" : "") + ">\n<p class=\"mode\">" +
           (captions ? "Caption mode: the fields show their captions in place of their values."
                     : "Rendered values. The pointer resting on a run shows its style.") +
           "</p>\n<main>\n" + body + "</main>\n</body>\n</html>\n";
}

} // namespace tessmark::cli
