// The module's files on Windows: Tessmark.dll, the program's folder from
// GetModuleFileNameW, the current folder from GetCurrentDirectoryW, and the
// file attributes.
#include "../ModuleFiles.h"

#include <tessmark/TessmarkText.h>

#include <windows.h>

#include <string>

namespace tessmark::cli::files {
namespace {

// Gives INVALID_FILE_ATTRIBUTES when the path cannot be queried, so callers must test for that
// before looking at bits: the value has all of them set.
DWORD Attributes(const std::string& path) {
    const std::u16string wide = ToUtf16(path);
    return GetFileAttributesW(reinterpret_cast<const wchar_t*>(wide.c_str()));
}

} // namespace

const char* const kModuleFileName = "Tessmark.dll";
const char kSeparator = '\\';

bool ExecutableFolder(std::string& folder, std::string& error) {
    // MAX_PATH is only a first guess, as long paths can exceed it; the loop doubles the buffer
    // until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            error = "cannot find this program's own path (error " + std::to_string(GetLastError()) +
                    ")";
            return false;
        }
        // A name that fits returns its length without the terminator, hence less than the buffer;
        // a truncated one returns the full buffer size.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2); // the name was cut short
    }
    const std::string utf8 =
        ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
    // Keeps the trailing separator, so a file name can be appended directly: C:\bin\tessmark.exe
    // gives C:\bin\.
    folder = utf8.substr(0, utf8.find_last_of("\\/") + 1);
    return true;
}

bool CurrentFolder(std::string& folder, std::string& error) {
    // This size counts the terminator, while the second call's result does not, so success is
    // strictly smaller. A result as large means the folder changed to a longer one in between.
    const DWORD units = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(units, L'\0');
    const DWORD length =
        units == 0 ? 0 : GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0 || length >= path.size()) {
        error = "cannot find the current folder (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    path.resize(length);
    folder =
        ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(path.data()), path.size()));
    return true;
}

bool Exists(const std::string& path) {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

bool IsOtherThanARegularFile(const std::string& path) {
    const DWORD attributes = Attributes(path);
    // A missing path gives false, as a regular file does.
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0;
}

std::string AsFilePath(const std::string& name) {
    // LoadLibraryW searches the system's folders for a name without a folder.
    return name.find_first_of("\\/:") == std::string::npos ? ".\\" + name : name;
}

} // namespace tessmark::cli::files
