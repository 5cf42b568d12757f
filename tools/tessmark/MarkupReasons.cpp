/*
 * Explains a refusal by parsing the refused text again with CheckWellFormed. PrintProblem prints
 * the place and cause, if one is found, and sorts the text into a Finding; the two public
 * functions turn that into a closing message. They are meant for texts already refused, so a text
 * found well-formed is put down to the module's limits.
 */
#include "MarkupReasons.h"

#include "Console.h"
#include "InputFiles.h"
#include "XmlCheck.h"

namespace tessmark::cli {
namespace {

// The module's parser refuses some well-formed texts too.
constexpr const char* kPastLimits =
    "is well-formed XML, but past the module parser's limits (256 levels of nesting, "
    "entity expansion, the work its XML parser may do)";

enum class Finding { WellFormed, NotWellFormed, PastLimits };

// Prints where `text` is refused, and says whether it is well-formed.
Finding PrintProblem(const std::string& input, const std::u16string& text) {
    const std::optional<XmlProblem> problem = CheckWellFormed(ToUtf8(text));
    if (!problem)
        return Finding::WellFormed;
    PrintLine(problem->At(LocationName(input)));
    return problem->pastLimit ? Finding::PastLimits : Finding::NotWellFormed;
}

} // namespace

void ExplainUnrenderedMarkup(const std::string& input, const std::u16string& markup) {
    if (markup.empty()) {
        PrintError("the mark-up is empty; nothing was rendered");
        return;
    }
    // WellFormed shares the branch with PastLimits; it differs only in that no location line was
    // printed.
    if (PrintProblem(input, markup) == Finding::NotWellFormed)
        PrintError("the mark-up is not well-formed XML; nothing was rendered");
    else
        PrintError(std::string("the mark-up ") + kPastLimits + "; nothing was rendered");
}

void ExplainUntaggedText(const std::string& input, const std::u16string& text) {
    // The match must be at position 0, so even one leading space fails it.
    if (text.rfind(u"<?xml", 0) != 0) {
        PrintError(DisplayName(input) + " does not open with \"<?xml\", which tagged text does");
        return;
    }
    // For a text that is not well-formed, the location line already gives the cause and nothing is
    // added.
    if (PrintProblem(input, text) != Finding::NotWellFormed)
        PrintError(DisplayName(input) + " " + kPastLimits);
}

} // namespace tessmark::cli
