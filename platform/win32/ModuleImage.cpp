// The module's own image through its HMODULE, and its string resources
// (compiled from Tessmark.rc) through LoadStringW.
#include "platform/ModuleImage.h"

#include <windows.h>

#include <climits>
#include <string>

namespace platform {

const char* const kModuleFileName = "Tessmark.dll";

namespace {

// The image holding this code: any address inside it identifies it.
HMODULE OwnModule() noexcept {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnModule), &module))
        return nullptr;
    return module;
}

} // namespace

bool FindOwnImage(const char* fileName) noexcept try {
    if (!fileName)
        return false;
    const HMODULE module = OwnModule();
    if (!module)
        return false;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return false;
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= 32768)
            return false; // longer than any path the system allows
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::wstring base = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // File names compare without regard to case on Windows; the name sought is ASCII.
    const std::wstring wanted(fileName, fileName + std::char_traits<char>::length(fileName));
    return CompareStringOrdinal(base.c_str(), static_cast<int>(base.size()), wanted.c_str(),
                                static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
} catch (...) {
    return false;
}

std::size_t LoadStringResource(unsigned id, char16_t* buffer, std::size_t capacity) noexcept {
    if (!buffer || capacity == 0)
        return 0;
    const int room = capacity > INT_MAX ? INT_MAX : static_cast<int>(capacity);
    const int copied = LoadStringW(OwnModule(), id, reinterpret_cast<wchar_t*>(buffer), room);
    if (copied <= 0) {
        buffer[0] = u'\0';
        return 0;
    }
    return static_cast<std::size_t>(copied);
}

} // namespace platform
