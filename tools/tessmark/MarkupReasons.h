// Why the module refused a text: the command's own parse of the same text,
// since the module's interface reports only that it refused.
#ifndef TESSMARK_TOOLS_TESSMARK_MARKUPREASONS_H
#define TESSMARK_TOOLS_TESSMARK_MARKUPREASONS_H

#include <string>

namespace tessmark::cli {

/// render: the mark-up from `input` gave no output at all. Prints
/// "FILE:LINE:COLUMN: cause" and what it means on standard error.
void ExplainUnrenderedMarkup(const std::string& input, const std::u16string& markup);
/// check: the text from `input` is not tagged text. Prints why on standard
/// error: no "<?xml" at its start, or where it is not well-formed.
void ExplainUntaggedText(const std::string& input, const std::u16string& text);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_MARKUPREASONS_H
