// Terminal colours: each style that shows gets a look of its own.
#include "OutputBlocks.h"
#include "OutputFormats.h"

namespace tessmark::cli {
namespace {

// Terminal looks, and the same in words for the legend: colours first, then
// the colours with an attribute, so that the first styles differ most. Past
// the end they repeat.
struct Look {
    const char* sgr;
    const char* words;
};
constexpr Look kLooks[] = {
    {"31", "red"},
    {"32", "green"},
    {"33", "yellow"},
    {"34", "blue"},
    {"35", "magenta"},
    {"36", "cyan"},
    {"1", "bold"},
    {"3", "italic"},
    {"4", "underlined"},
    {"1;31", "bold red"},
    {"1;32", "bold green"},
    {"1;33", "bold yellow"},
    {"1;34", "bold blue"},
    {"1;35", "bold magenta"},
    {"1;36", "bold cyan"},
    {"3;31", "italic red"},
    {"3;32", "italic green"},
    {"3;33", "italic yellow"},
    {"3;34", "italic blue"},
    {"3;35", "italic magenta"},
    {"3;36", "italic cyan"},
    {"4;31", "underlined red"},
    {"4;32", "underlined green"},
    {"4;33", "underlined yellow"},
    {"4;34", "underlined blue"},
    {"4;35", "underlined magenta"},
    {"4;36", "underlined cyan"},
    {"7", "reversed"},
};
constexpr std::size_t kLookCount = sizeof kLooks / sizeof kLooks[0];

const Look& LookOf(std::size_t number) {
    return kLooks[number % kLookCount];
}

std::string Sgr(std::size_t number) {
    return std::string("\x1B[") + LookOf(number).sgr + "m";
}
constexpr const char* kReset = "\x1B[0m";
constexpr const char* kPilcrow = "\xC2\xB6"; // ¶, the mark of a styled paragraph

// The looks of a run are given for each line, so that a pager that shows
// one line at a time shows it right.
void AppendStyled(std::string& out, const std::string& text, const std::string& sgr) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > begin)
            out += sgr + text.substr(begin, stop - begin) + kReset;
        if (end == std::string::npos)
            break;
        out += '\n';
        begin = end + 1;
    }
}

} // namespace

std::size_t AnsiFormatter::Number(const std::u16string& style, bool paragraph) {
    auto [entry, added] = shown_.try_emplace(style, Shown{order_.size()});
    if (added)
        order_.push_back(style);
    (paragraph ? entry->second.onParagraphs : entry->second.onRuns) = true;
    return entry->second.number;
}

std::string AnsiFormatter::Format(const std::vector<SinkCall>& calls) {
    std::string out;
    const std::vector<OutputBlock> blocks = SplitIntoBlocks(calls);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const OutputBlock& block = blocks[i];
        if (i > 0)
            out += '\n';
        // The break that ends the output opens no line that shows.
        const bool closesTheOutput = i + 1 == blocks.size() && !block.HasText();
        if (block.style && !closesTheOutput)
            out += Sgr(Number(*block.style, true)) + kPilcrow + kReset + " ";
        for (const SinkCall* run : block.runs) {
            const std::string text = ToUtf8(*run->text);
            if (text.empty())
                continue;
            if (run->style)
                AppendStyled(out, text, Sgr(Number(*run->style, false)));
            else
                out += text;
        }
    }
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string AnsiFormatter::Legend() const {
    std::string legend;
    for (const std::u16string& style : order_) {
        const Shown& shown = shown_.at(style);
        const char* where = !shown.onParagraphs ? ""
                            : shown.onRuns      ? ", runs and \xC2\xB6 paragraphs"
                                                : ", \xC2\xB6 paragraphs";
        legend += "  " + Sgr(shown.number) + ToUtf8(style) + kReset + "  " +
                  LookOf(shown.number).words + where + "\n";
    }
    return legend;
}

} // namespace tessmark::cli
