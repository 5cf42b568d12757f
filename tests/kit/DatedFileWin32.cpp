// Dated files on Windows: a new file in the temporary folder whose last-write
// time is set through SetFileTime.
#include "DatedFile.h"

#include <tessmark/TessmarkText.h>

#include <windows.h>

#include <cstdint>

namespace testkit {
namespace {

// Both clocks are in UTC and differ in start and step: time_t counts seconds, FILETIME
// 100-nanosecond steps, ten million to a second. One second after the 1970 epoch becomes
// 116444736010000000. A time before 1970 wraps in the unsigned product and comes right again once
// the difference is added.
FILETIME ToFileTime(std::time_t when) {
    constexpr std::uint64_t kEpochDifference = 116'444'736'000'000'000; // 1601 to 1970
    const std::uint64_t steps = static_cast<std::uint64_t>(when) * 10'000'000 + kEpochDifference;
    return FILETIME{static_cast<DWORD>(steps & 0xFFFFFFFFu), static_cast<DWORD>(steps >> 32)};
}

} // namespace

DatedFile::DatedFile(std::time_t modified) : modified_(modified) {
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    // With 0 as its number GetTempFileNameW picks a free name and creates the empty file itself,
    // hence OPEN_EXISTING below.
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tdf", 0, name) == 0)
        return;
    const HANDLE file =
        CreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const FILETIME time = ToFileTime(modified);
    const bool dated = file != INVALID_HANDLE_VALUE && SetFileTime(file, nullptr, nullptr, &time);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // The handle is closed by now, so the file can be deleted. path_ stays empty, which tells the
    // destructor that there is nothing to remove.
    if (!dated) {
        DeleteFileW(name);
        return;
    }
    path_ = tessmark::ToUtf8(reinterpret_cast<const char16_t*>(name));
}

DatedFile::~DatedFile() {
    if (!path_.empty())
        DeleteFileW(reinterpret_cast<const wchar_t*>(tessmark::ToUtf16(path_).c_str()));
}

std::u16string DatedFile::ModifiedText() const {
    std::tm local{};
    localtime_s(&local, &modified_);
    char text[128];
    // A text that does not fit gives length 0, so the result is empty.
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return tessmark::ToUtf16(std::string(text, length));
}

} // namespace testkit
