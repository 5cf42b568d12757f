// New files in the temporary folder: GetTempPathW's folder, a name with a
// unique suffix, and CreateFileW with CREATE_NEW, so the file is new and
// nobody else's; then a text-mode stream over it.
#include "platform/TempFile.h"
#include "platform/TextConversion.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <string>

namespace platform {
namespace {

std::wstring TemporaryFolderW() {
    std::wstring folder(MAX_PATH + 1, L'\0');
    DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    if (length > folder.size()) {
        folder.resize(length);
        length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
    }
    if (length == 0 || length > folder.size())
        return {};
    folder.resize(length);
    return folder;
}

// Six characters from a mix of the process, the time and a counter; the
// exclusive create, not the name, makes the file ours.
std::wstring UniqueSuffix(std::uint32_t attempt) {
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    std::uint64_t mix = static_cast<std::uint64_t>(now.QuadPart) * 0x9E3779B97F4A7C15ull;
    mix ^= (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^ GetCurrentThreadId();
    mix ^= static_cast<std::uint64_t>(attempt) * 0xBF58476D1CE4E5B9ull;
    mix ^= mix >> 31;
    std::wstring suffix;
    for (int i = 0; i < 6; ++i) {
        suffix += kDigits[mix % 36];
        mix /= 36;
    }
    return suffix;
}

} // namespace

std::string TemporaryFolder() {
    const std::wstring folder = TemporaryFolderW();
    return ToNarrow(
        std::u16string_view(reinterpret_cast<const char16_t*>(folder.data()), folder.size()));
}

std::FILE* CreateTemporaryStream(const char* prefix) noexcept {
    if (!prefix)
        return nullptr;
    try {
        const std::wstring folder = TemporaryFolderW();
        if (folder.empty())
            return nullptr;
        const std::u16string name = FromNarrow(prefix);
        const std::wstring base = folder + reinterpret_cast<const wchar_t*>(name.c_str());
        constexpr std::uint32_t kAttempts = 100;
        for (std::uint32_t attempt = 0; attempt < kAttempts; ++attempt) {
            const std::wstring path = base + UniqueSuffix(attempt);
            const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                if (GetLastError() == ERROR_FILE_EXISTS)
                    continue;
                return nullptr;
            }
            const int fd =
                _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_TEXT);
            if (fd < 0) {
                CloseHandle(file);
                DeleteFileW(path.c_str());
                return nullptr;
            }
            std::FILE* stream = _fdopen(fd, "w");
            if (!stream) {
                _close(fd);
                DeleteFileW(path.c_str());
            }
            return stream;
        }
        return nullptr;
    } catch (...) {
        return nullptr; // no memory for the path
    }
}

} // namespace platform
