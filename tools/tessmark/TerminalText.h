// Text that a terminal would act on: control characters (C0 but tab and line
// feed, DEL, C1) move the cursor, start escape sequences or rewrite what was
// shown, and bidirectional controls reorder what follows. Bound for a
// terminal, they are shown as C escapes; names in messages are quoted the way
// a shell reads them back.
#ifndef TESSMARK_TOOLS_TESSMARK_TERMINALTEXT_H
#define TESSMARK_TOOLS_TESSMARK_TERMINALTEXT_H

#include <string>
#include <string_view>

namespace tessmark::cli {

/// `utf8` with every control and bidirectional control character but tab
/// and line feed shown as an escape: `\a \b \v \f \r` for those, `\xHH` for
/// the other code points below U+0100 and for bytes that are not UTF-8,
/// `\uHHHH` above (`\u202e`). Everything else, backslashes included, stays.
std::string ShowControls(std::string_view utf8);

/// `name` in single quotes, as a shell reads it back: a quote inside as
/// `'\''`, and every character that ShowControls escapes, tab and line feed
/// too, as a `$'\r'` segment between the quoted parts ('a'$'\r''b').
std::string QuoteName(std::string_view name);

/// True when file descriptor `fd` is a terminal.
bool IsTerminal(int fd);

} // namespace tessmark::cli

#endif // TESSMARK_TOOLS_TESSMARK_TERMINALTEXT_H
