// The HTML page: blocks and runs with a class per style, a stylesheet that
// reads well, and a legend of the styles on the page.
#include "OutputBlocks.h"
#include "OutputFormats.h"

#include <algorithm>

namespace tessmark::cli {
namespace {

// Serves element text and quoted attribute values alike, which is why both kinds of quote are
// replaced too. Each input character is looked at once, so the ampersand of an entity just written
// is not escaped again.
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

// A stylesheet from a file goes inside <style> as it is, except that "</"
// becomes "<\/" (the same in CSS), so that it cannot close the element.
std::string InsideStyleElement(const std::string& css) {
    std::string out;
    out.reserve(css.size());
    for (std::size_t i = 0; i < css.size(); ++i) {
        out += css[i];
        // Only the backslash is added here; the slash itself follows on the next pass, so "a</b"
        // becomes "a<\/b".
        if (css[i] == '<' && i + 1 < css.size() && css[i + 1] == '/')
            out += '\\';
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

// The classes and attributes selected here are written by Add, Legend and Finish, so a rename has
// to reach both sides. StyleRules sets --mark per style; the second value in var() applies where
// it is not set. pre-wrap keeps the spaces and line ends of the runs, and min-height gives an
// empty paragraph the height of one line.
constexpr const char* kBaseStylesheet =
    "body { font: 17px/1.55 Georgia, 'DejaVu Serif', serif; color: #1f2328; background: #fdfdfb; "
    "max-width: 46em; margin: 2em auto; padding: 0 1.5em; }\n"
    ".mode { font: 0.8em/1.4 sans-serif; color: #57606a; border-bottom: 1px solid #d0d7de; "
    "padding-bottom: 0.5em; }\n"
    ".captions .mode { color: #6b5200; background: #fff3c4; border: 1px dashed #c9a400; "
    "padding: 0.5em; }\n"
    "main h2.source { font: bold 0.9em sans-serif; color: #57606a; margin: 1.5em 0 0.6em; }\n"
    "main p { margin: 0 0 0.6em; white-space: pre-wrap; min-height: 1.55em; }\n"
    "main p[data-style] { border-left: 3px solid var(--mark, #afb8c1); padding-left: 0.7em; }\n"
    "main p[data-style]::before { content: attr(data-style); float: right; margin-left: 1em; "
    "font: 0.7em/2.2 sans-serif; color: var(--mark, #6e7781); }\n"
    "main span[title] { cursor: help; }\n"
    ".legend { font: 0.8em/1.5 sans-serif; color: #57606a; border-top: 1px solid #d0d7de; "
    "margin-top: 2em; padding-top: 0.5em; }\n"
    ".legend h2 { font-size: 1em; margin: 0 0 0.3em; }\n"
    ".legend ul { list-style: none; margin: 0; padding: 0; }\n"
    ".legend li { display: inline-block; margin-right: 1.5em; }\n"
    ".legend .name { font: 1.1em Georgia, 'DejaVu Serif', serif; }\n"
    ".legend .mark { color: var(--mark, #6e7781); }\n";

// Colours readable on the page's background, for the styles after the body
// style (which keeps the page's own text colour); past the end they come
// again in italics, then underlined.
constexpr const char* kColours[] = {"#1d4ed8", "#b91c1c", "#047857", "#7c3aed",
                                    "#b45309", "#0e7490", "#be185d", "#4d7c0f"};
constexpr std::size_t kColourCount = sizeof kColours / sizeof kColours[0];

// Rank 1 gives look 0, the first colour upright; rank 9 gives look 8, the first colour in italics;
// rank 17 underlines it, and rank 25 looks like rank 1 again. The text colour is set on spans
// only, so a paragraph's style tints its border and label through --mark but leaves its runs
// alone.
std::string StyleRules(const std::string& className, std::size_t rank) {
    const std::string selector = "." + className;
    if (rank == 0) // the body style: the page's own text
        return selector + " { --mark: #8c959f; }\n";
    const std::size_t look = rank - 1;
    const std::string colour = kColours[look % kColourCount];
    std::string rule =
        selector + " { --mark: " + colour + "; }\nspan" + selector + " { color: " + colour + ";";
    switch ((look / kColourCount) % 3) {
    case 1:
        rule += " font-style: italic;";
        break;
    case 2:
        rule += " text-decoration: underline dotted;";
        break;
    default:
        break;
    }
    return rule + " }\n";
}

} // namespace

// The prefix keeps a style named "mode" apart from the page's own class and lets a name begin with
// a digit, which a class selector could not do unescaped. The name is read byte by byte, so a
// letter of two UTF-8 bytes gives two underscores.
std::string StyleClassName(const std::string& name) {
    std::string out = "st-";
    for (const char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        out += kept ? c : '_';
    }
    return out;
}

const HtmlPage::Style& HtmlPage::Use(const std::u16string& name, std::size_t characters,
                                     bool paragraph) {
    auto [entry, added] = styles_.try_emplace(name);
    Style& style = entry->second;
    if (added) {
        // Two names that read alike as a class ("a b", "a_b") get a number.
        const std::string base = StyleClassName(ToUtf8(name));
        std::string className = base;
        // With "a b" seen first as "st-a_b", "a_b" becomes "st-a_b-2". The numbered name is looked
        // up as well, since a style may really be called "a_b-2".
        for (std::size_t n = 2;
             std::find(classes_.begin(), classes_.end(), className) != classes_.end(); ++n)
            className = base + "-" + std::to_string(n);
        classes_.push_back(className);
        style.className = className;
        order_.push_back(name);
    }
    style.characters += characters;
    (paragraph ? style.onParagraphs : style.onRuns) = true;
    return style;
}

// Can be called once per input: the markup grows in main_, and the styles are shared by the whole
// page. Class names are written now, but their colours wait for Finish, since the ranking needs
// the text counts of all inputs.
void HtmlPage::Add(const std::vector<SinkCall>& calls, const std::string& heading) {
    if (!heading.empty())
        main_ += "<h2 class=\"source\">" + EscapeHtml(heading) + "</h2>\n";
    for (const OutputBlock& block : SplitIntoBlocks(calls)) {
        main_ += "<p";
        if (block.style) {
            const std::string name = EscapeHtml(ToUtf8(*block.style));
            // A paragraph adds 0 characters, so a style used on paragraphs alone cannot outrank
            // one that carries text.
            main_ += " class=\"" + Use(*block.style, 0, true).className + "\" data-style=\"" +
                     name + "\" title=\"" + name + "\"";
        }
        main_ += ">";
        for (const SinkCall* run : block.runs) {
            const std::string text = ToUtf8(*run->text);
            // Skipped before Use is called, so a style found only on empty runs gets no class and
            // no legend entry.
            if (text.empty())
                continue;
            if (run->style)
                main_ += "<span class=\"" + Use(*run->style, text.size(), false).className +
                         "\" title=\"" + EscapeHtml(ToUtf8(*run->style)) + "\">";
            else
                main_ += "<span>";
            main_ += EscapeHtml(text) + "</span>";
        }
        main_ += "</p>\n";
    }
}

// A stylesheet from the options replaces the base rules and the per-style rules alike, so it has
// to style the classes itself.
std::string HtmlPage::Stylesheet() const {
    if (options_.css)
        return InsideStyleElement(*options_.css);
    // The style with the most text is the body style: it reads as plain text,
    // and the others stand out from it.
    std::vector<const std::u16string*> byUse;
    for (const std::u16string& name : order_)
        byUse.push_back(&name);
    // Stable, so that equal counts keep the order of first use: styles with 500, 40 and 40
    // characters get the ranks 0, 1 and 2 in that order.
    std::stable_sort(byUse.begin(), byUse.end(), [&](const auto* a, const auto* b) {
        return styles_.at(*a).characters > styles_.at(*b).characters;
    });
    std::string css = kBaseStylesheet;
    for (std::size_t rank = 0; rank < byUse.size(); ++rank)
        css += StyleRules(styles_.at(*byUse[rank]).className, rank);
    return css;
}

std::string HtmlPage::Legend() const {
    if (order_.empty())
        return {};
    std::string legend = "<section class=\"legend\">\n<h2>Styles</h2>\n<ul>\n";
    for (const std::u16string& name : order_) {
        const Style& style = styles_.at(name);
        const char* where = !style.onParagraphs ? "runs"
                            : style.onRuns      ? "runs and paragraphs"
                                                : "paragraphs";
        // The list item carries the class so that --mark reaches the paragraph sign inside it; the
        // name is a span with the same class and so takes the colour that runs have.
        legend += "<li class=\"" + style.className + "\">" +
                  (style.onParagraphs ? "<span class=\"mark\">\xC2\xB6</span> " : "") +
                  "<span class=\"name " + style.className + "\">" + EscapeHtml(ToUtf8(name)) +
                  "</span> " + where + "</li>\n";
    }
    return legend + "</ul>\n</section>\n";
}

// Belongs after the last Add, since ranks and legend come from the counts as they stand. The title
// is escaped here, but main_ was escaped piece by piece in Add, and doing it again would show its
// tags as text.
std::string HtmlPage::Finish() const {
    const bool captions = options_.captions;
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           EscapeHtml(options_.title) + "</title>\n<style>\n" + Stylesheet() +
           "</style>\n</head>\n<body" + (captions ? " class=\"captions\"" : "") +
           ">\n<p class=\"mode\">" +
           (captions ? "Caption mode: the fields show their captions in place of their values."
                     : "Rendered values. The pointer resting on a run shows its style.") +
           "</p>\n<main>\n" + main_ + "</main>\n" + Legend() + "</body>\n</html>\n";
}

} // namespace tessmark::cli
