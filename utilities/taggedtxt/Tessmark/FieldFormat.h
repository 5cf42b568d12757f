// Time texts of the field elements: the current time and date, and the
// document file's modification and creation times.
#ifndef TESSMARK_FIELDFORMAT_H
#define TESSMARK_FIELDFORMAT_H

#include <tessmark/TessmarkTypes.h>

#include <cstddef>

namespace tessmark {

/// Room of a formatted time text, terminator included.
inline constexpr std::size_t kFormattedTimeSize = 128;

/// The local time of day ("%X") into `out` (kFormattedTimeSize code units).
HRESULT FormatCurrentTime(char16_t* out);
/// The local date and time ("%c").
HRESULT FormatCurrentDate(char16_t* out);
/// The last-modification time ("%c") of the file at the UTF-16 `path`.
HRESULT FormatFileModified(const char16_t* path, char16_t* out);
/// The creation time ("%c") of the file at `path`: its birth time where the
/// file system keeps one, else its modification time.
HRESULT FormatFileCreated(const char16_t* path, char16_t* out);

} // namespace tessmark

#endif // TESSMARK_FIELDFORMAT_H
