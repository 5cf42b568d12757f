/*
 * Formats the current time and a file's modification and creation times as UTF-16 text in the
 * local zone and locale. The formatting goes through FormatLocalTime, which looks in a small
 * per-thread cache before it runs strftime and the multibyte conversion. The free functions read
 * the clock or the file on each call. FieldTimes instead keeps its first reading and the texts
 * made from it, so the fields it fills agree with one another. Failures travel as HRESULTs, and
 * some entry points also report them.
 */
#include "FieldFormat.h"

#include "diagnostics/ErrorLog.h"
#include "platform/FileTimes.h"
#include "platform/TimeLocale.h"

#include <cstring>
#include <ctime>
#include <cwchar>

namespace tessmark {

using diagnostics::Report;

namespace {

// strftime into a narrow text of kFormattedTimeSize bytes, then the C
// runtime's multibyte-to-wide conversion into `out` as UTF-16.
HRESULT ConvertLocalTime(const std::tm& local, const char* format, char16_t* out,
                         std::size_t& written) {
    char narrow[kFormattedTimeSize];
    const std::size_t length = std::strftime(narrow, sizeof narrow, format, &local);
    // strftime returns 0 both for a text that does not fit and for an empty one; either way there
    // is nothing to convert.
    if (length == 0)
        return E_FAIL;

    // The text is built here and copied at the end, so a failure halfway leaves `out` untouched.
    char16_t wide[kFormattedTimeSize];
    std::size_t used = 0;
    std::mbstate_t state{};
    for (std::size_t i = 0; i < length;) {
        const auto byte = static_cast<unsigned char>(narrow[i]);
        if (byte >= 0x20 && byte < 0x7F && std::mbsinit(&state)) {
            // Printable ASCII is itself in every locale's character set
            // (controls go through the conversion: an escape may shift it).
            if (used + 1 >= kFormattedTimeSize)
                return E_FAIL;
            wide[used++] = static_cast<char16_t>(byte);
            ++i;
            continue;
        }
        wchar_t ch = 0;
        const std::size_t taken = std::mbrtowc(&ch, narrow + i, length - i, &state);
        // These are an invalid sequence, one cut short by the end of the text, and a NUL. The last
        // would also keep `i` from advancing.
        if (taken == static_cast<std::size_t>(-1) || taken == static_cast<std::size_t>(-2) ||
            taken == 0)
            return E_FAIL;
        i += taken;
        const auto cp = static_cast<char32_t>(ch);
        const std::size_t units = cp >= 0x10000 ? 2 : 1;
        // Stopping at equality keeps one unit free for the terminator stored after the loop.
        if (used + units >= kFormattedTimeSize)
            return E_FAIL;
        // A surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and
        // whose lower ten bits 0x200 give 0xDE00.
        if (units == 2) {
            wide[used++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            wide[used++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            wide[used++] = static_cast<char16_t>(cp);
        }
    }
    wide[used++] = u'\0';
    std::memcpy(out, wide, used * sizeof(char16_t));
    // The count includes the terminator: "12:34:56" gives 9.
    written = used;
    return S_OK;
}

// Where the zone of a local time is part of it (tm_gmtoff and tm_zone, read
// by %z and %Z), whether both times are in the same zone.
template <typename Time> bool SameZone(const Time& a, const Time& b) noexcept {
    // Not every platform's tm has these members. The test relies on Time being a template
    // parameter; in a plain function, naming a missing member would not compile.
    if constexpr (requires {
                      a.tm_gmtoff;
                      a.tm_zone;
                  }) {
        if (a.tm_gmtoff != b.tm_gmtoff)
            return false;
        // strcmp must not see a null, so a missing name equals only another missing name.
        if (a.tm_zone == nullptr || b.tm_zone == nullptr)
            return a.tm_zone == b.tm_zone;
        return std::strcmp(a.tm_zone, b.tm_zone) == 0;
    } else {
        return true;
    }
}

// Compared field by field because the bytes of a tm may include padding and a zone pointer that
// differ between equal times.
bool SameLocalTime(const std::tm& a, const std::tm& b) noexcept {
    return a.tm_sec == b.tm_sec && a.tm_min == b.tm_min && a.tm_hour == b.tm_hour &&
           a.tm_mday == b.tm_mday && a.tm_mon == b.tm_mon && a.tm_year == b.tm_year &&
           a.tm_wday == b.tm_wday && a.tm_yday == b.tm_yday && a.tm_isdst == b.tm_isdst &&
           SameZone(a, b);
}

// Room of a locale's name kept with a text; a longer name is not kept.
constexpr std::size_t kLocaleNameSize = 64;

bool KeepName(const char* name, char (&kept)[kLocaleNameSize]) noexcept {
    const std::size_t length = std::strlen(name);
    if (length >= kLocaleNameSize)
        return false;
    std::memcpy(kept, name, length + 1);
    return true;
}

// A text formatted on this thread, with everything it was formatted from:
// the format, the local time and the locales' names.
struct RecentTime {
    bool kept = false;
    // Room for three characters and the terminator, enough for "%X" and "%c".
    char format[4] = {};
    std::tm local{};
    char timeLocale[kLocaleNameSize] = {};
    char characterLocale[kLocaleNameSize] = {};
    std::size_t units = 0; // terminator included
    char16_t text[kFormattedTimeSize] = {};

    // The locale names are part of the key because the same time and format give another text
    // after a locale change.
    bool IsOf(const std::tm& time, const char* timeFormat, const char* timeName,
              const char* characterName) const noexcept {
        return kept && std::strcmp(format, timeFormat) == 0 && SameLocalTime(local, time) &&
               std::strcmp(timeLocale, timeName) == 0 &&
               std::strcmp(characterLocale, characterName) == 0;
    }
};

// The texts last formatted on this thread: a merge formats the same clock
// fields for every record, and nearly always from the same second as the
// record before; the document's file times add two more.
constexpr std::size_t kRecentTimes = 4;
struct RecentTimes {
    RecentTime slots[kRecentTimes];
    std::size_t next = 0; // the slot a new text takes
};
// One set per thread, so lookups and updates need no lock.
thread_local RecentTimes recentTimes;

} // namespace

// `out` needs room for kFormattedTimeSize units and is written only on success.
HRESULT FormatLocalTime(const std::tm& local, const char* format, char16_t* out) {
    if (!format || !out)
        return E_INVALIDARG;
    const char* timeName = nullptr;
    const char* characterName = nullptr;
    std::size_t units = 0;
    // Without the locales' names a text could not be matched later, so the cache is bypassed.
    if (!platform::TimeLocaleNames(timeName, characterName))
        return ConvertLocalTime(local, format, out, units);
    RecentTimes& recent = recentTimes;
    for (const RecentTime& slot : recent.slots) {
        if (slot.IsOf(local, format, timeName, characterName)) {
            std::memcpy(out, slot.text, slot.units * sizeof(char16_t));
            return S_OK;
        }
    }
    const HRESULT hr = ConvertLocalTime(local, format, out, units);
    // Failures are not kept, nor are formats of four or more characters, which would overflow the
    // slot's field.
    if (hr < 0 || std::strlen(format) >= sizeof RecentTime::format)
        return hr;
    RecentTime& slot = recent.slots[recent.next];
    // Slots are reused in turn, oldest first: after slot 3 comes slot 0.
    recent.next = (recent.next + 1) % kRecentTimes;
    // Set before the other fields: when a name is too long the slot is left marked empty, so its
    // old text can never match under a new name.
    slot.kept =
        KeepName(timeName, slot.timeLocale) && KeepName(characterName, slot.characterLocale);
    if (slot.kept) {
        std::memcpy(slot.format, format, std::strlen(format) + 1);
        slot.local = local;
        slot.units = units;
        std::memcpy(slot.text, out, units * sizeof(char16_t));
    }
    return hr;
}

namespace {

HRESULT FormatTime(std::time_t when, const char* format, char16_t* out) {
    std::tm local{};
    // The conversion fails for a time whose year does not fit a tm.
    if (!localtime_r(&when, &local))
        return E_FAIL;
    return FormatLocalTime(local, format, out);
}

} // namespace

HRESULT FormatCurrentTime(char16_t* out) {
    if (!out)
        return Report(E_INVALIDARG);
    const HRESULT hr = FormatTime(std::time(nullptr), "%X", out);
    if (hr < 0)
        Report(hr);
    return hr;
}

HRESULT FormatCurrentDate(char16_t* out) {
    if (!out)
        return Report(E_INVALIDARG);
    // Unlike in FormatCurrentTime, a formatting failure is returned without a report.
    return FormatTime(std::time(nullptr), "%c", out);
}

HRESULT FormatFileModified(const char16_t* path, char16_t* out) {
    if (!path || !out)
        return E_INVALIDARG;
    std::time_t modified = 0, created = 0;
    if (!platform::ReadFileTimes(path, modified, created))
        return E_FAIL;
    return FormatTime(modified, "%c", out);
}

HRESULT FormatFileCreated(const char16_t* path, char16_t* out) {
    if (!path || !out)
        return E_INVALIDARG;
    std::time_t modified = 0, created = 0;
    if (!platform::ReadFileTimes(path, modified, created))
        return E_FAIL;
    const HRESULT hr = FormatTime(created, "%c", out);
    if (hr < 0)
        Report(hr);
    return hr;
}

// ---- FieldTimes -------------------------------------------------------------

const FieldTimes::Formatted& FieldTimes::FormatNow(Formatted& slot, const char* format) {
    if (!slot.done) {
        // The clock is read once for both the time and the date, so the two cannot fall on
        // different sides of midnight.
        if (!haveNow) {
            const std::time_t now = std::time(nullptr);
            nowConverted = localtime_r(&now, &nowLocal) != nullptr;
            haveNow = true;
        }
        slot.result = nowConverted ? FormatLocalTime(nowLocal, format, slot.text) : E_FAIL;
        // Failures are remembered too: a slot is tried once, and later calls get the same result.
        slot.done = true;
    }
    return slot;
}

// Once the slot is done, `when` and `format` are ignored, so a slot must be used with one time and
// one format only.
const FieldTimes::Formatted& FieldTimes::Format(Formatted& slot, std::time_t when,
                                                const char* format) {
    if (!slot.done) {
        slot.result = FormatTime(when, format, slot.text);
        slot.done = true;
    }
    return slot;
}

bool FieldTimes::ReadFileTimes(const char16_t* path) {
    // Only the first call reads the file. Later calls return that outcome whatever `path` they
    // pass, so one object serves one file.
    if (!fileTimesRead) {
        haveFileTimes = platform::ReadFileTimes(path, modified, created);
        fileTimesRead = true;
    }
    return haveFileTimes;
}

HRESULT FieldTimes::Copy(const Formatted& slot, char16_t* out) {
    // Copies the whole array however short the text is, so `out` must be as large as the slot's
    // text.
    if (slot.result >= 0)
        std::memcpy(out, slot.text, sizeof slot.text);
    return slot.result;
}

HRESULT FieldTimes::CurrentTime(char16_t* out) {
    if (!out)
        return Report(E_INVALIDARG);
    const HRESULT hr = Copy(FormatNow(currentTime, "%X"), out);
    if (hr < 0)
        Report(hr);
    return hr;
}

HRESULT FieldTimes::CurrentDate(char16_t* out) {
    if (!out)
        return Report(E_INVALIDARG);
    return Copy(FormatNow(currentDate, "%c"), out);
}

HRESULT FieldTimes::FileModified(const char16_t* path, char16_t* out) {
    if (!path || !out)
        return E_INVALIDARG;
    if (!ReadFileTimes(path))
        return E_FAIL;
    return Copy(Format(fileModified, modified, "%c"), out);
}

HRESULT FieldTimes::FileCreated(const char16_t* path, char16_t* out) {
    if (!path || !out)
        return E_INVALIDARG;
    if (!ReadFileTimes(path))
        return E_FAIL;
    // Without a birth time the creation time is the modification time.
    Formatted& slot = created == modified ? fileModified : fileCreated;
    // Sharing the modification slot works because the time and the format are equal; whichever
    // field is asked for first fills it for the other.
    const HRESULT hr = Copy(Format(slot, created, "%c"), out);
    if (hr < 0)
        Report(hr);
    return hr;
}

} // namespace tessmark
