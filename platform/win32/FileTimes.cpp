// File times through the Win32 file calls: the last write and the creation
// time that NTFS and FAT keep for every file.
#include "platform/FileTimes.h"

#include <windows.h>

#include <cstdint>

namespace platform {
namespace {

// FILETIME counts 100 ns steps since 1601-01-01 (UTC); time_t seconds since 1970.
std::time_t ToTimeT(const FILETIME& time) noexcept {
    constexpr std::uint64_t kStepsPerSecond = 10'000'000;
    constexpr std::uint64_t kEpochDifference = 116'444'736'000'000'000; // 1601 to 1970
    const std::uint64_t steps =
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    if (steps < kEpochDifference)
        return 0;
    return static_cast<std::time_t>((steps - kEpochDifference) / kStepsPerSecond);
}

} // namespace

bool ReadFileTimes(const char16_t* path, std::time_t& modified, std::time_t& created) {
    if (!path)
        return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(path), GetFileExInfoStandard, &data))
        return false;
    modified = ToTimeT(data.ftLastWriteTime);
    const bool hasCreation =
        data.ftCreationTime.dwHighDateTime != 0 || data.ftCreationTime.dwLowDateTime != 0;
    created = hasCreation ? ToTimeT(data.ftCreationTime) : modified;
    return true;
}

} // namespace platform
