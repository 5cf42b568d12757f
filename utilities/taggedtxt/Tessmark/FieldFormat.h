// Time texts of the field elements: the current time and date, and the
// document file's modification and creation times.
#ifndef TESSMARK_FIELDFORMAT_H
#define TESSMARK_FIELDFORMAT_H

#include <tessmark/TessmarkTypes.h>

#include <cstddef>
#include <ctime>

namespace tessmark {

/// Room of a formatted time text, terminator included.
inline constexpr std::size_t kFormattedTimeSize = 128;

/// The local time `local` as strftime writes it with `format`, converted
/// from the locale's multibyte text, into `out` (kFormattedTimeSize code
/// units); E_FAIL when the text is empty or does not fit. The thread's last
/// few texts are remembered with the format, the local time and the names of
/// the locales they came from, and handed out again for the same four.
HRESULT FormatLocalTime(const std::tm& local, const char* format, char16_t* out);

/// The local time of day ("%X") into `out` (kFormattedTimeSize code units).
HRESULT FormatCurrentTime(char16_t* out);
/// The local date and time ("%c").
HRESULT FormatCurrentDate(char16_t* out);
/// The last-modification time ("%c") of the file at the UTF-16 `path`.
HRESULT FormatFileModified(const char16_t* path, char16_t* out);
/// The creation time ("%c") of the file at `path`: its birth time where the
/// file system keeps one, else its modification time.
HRESULT FormatFileCreated(const char16_t* path, char16_t* out);

/// The time texts of one resolution's fields. The clock is read once, when a
/// field first asks for it, and the document's file times once, so every
/// field of a call shows the same instant; each text is formatted once. The
/// answers and reports are those of the Format functions above, field by
/// field.
class FieldTimes {
public:
    /// As FormatCurrentTime, at the call's instant.
    HRESULT CurrentTime(char16_t* out);
    /// As FormatCurrentDate, at the call's instant.
    HRESULT CurrentDate(char16_t* out);
    /// As FormatFileModified; `path` is the same for every field of a call.
    HRESULT FileModified(const char16_t* path, char16_t* out);
    /// As FormatFileCreated; `path` is the same for every field of a call.
    HRESULT FileCreated(const char16_t* path, char16_t* out);

private:
    /// One formatted text, or why it could not be.
    struct Formatted {
        bool done = false;
        HRESULT result = E_FAIL;
        char16_t text[kFormattedTimeSize];
    };
    const Formatted& Format(Formatted& slot, std::time_t when, const char* format);
    const Formatted& FormatNow(Formatted& slot, const char* format);
    bool ReadFileTimes(const char16_t* path);
    static HRESULT Copy(const Formatted& slot, char16_t* out);

    bool haveNow = false;
    bool nowConverted = false; // the clock's local time could be taken
    std::tm nowLocal{};
    Formatted currentTime;
    Formatted currentDate;
    bool fileTimesRead = false;
    bool haveFileTimes = false;
    std::time_t modified = 0;
    std::time_t created = 0;
    Formatted fileModified;
    Formatted fileCreated;
};

} // namespace tessmark

#endif // TESSMARK_FIELDFORMAT_H
