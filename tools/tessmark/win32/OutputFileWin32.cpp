// Writing a whole output file on Windows: a new file beside the target
// (CREATE_NEW, under a name of this process's own), then MoveFileExW over the
// target, which replaces it in one step.
#include "../OutputFile.h"

#include <tessmark/TessmarkHost.h>

#include <windows.h>

#include <algorithm>
#include <utility>

namespace tessmark::cli {
namespace {

std::wstring Wide(const std::string& utf8) {
    const std::u16string text = ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// The system's message for `code`, without its line end.
std::string SystemMessage(DWORD code) {
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    std::string text =
        length > 0 ? ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(message), length))
                   : "error " + std::to_string(code);
    LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The temporary file until it is moved: deleted if it is still there.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::wstring& stem) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::wstring path = stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                std::to_wstring(GetTickCount() + attempt) + L".tmp";
            handle_ = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE) {
                path_ = std::move(path);
                return;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return;
        }
    }
    ~TemporaryFile() {
        Close();
        if (!path_.empty())
            DeleteFileW(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    const std::wstring& Path() const { return path_; }
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr))
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool Close() {
        if (handle_ == INVALID_HANDLE_VALUE)
            return true;
        return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != FALSE;
    }
    /// After a successful move there is nothing left to delete.
    void Release() { path_.clear(); }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::wstring path_;
};

} // namespace

bool WriteFileWhole(const std::string& path, std::string_view bytes, std::string& error) {
    const std::size_t separator = path.find_last_of("\\/:");
    const std::string folder =
        separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    TemporaryFile file(Wide(folder + "." + name));
    const auto fail = [&](const char* what) {
        error = std::string("cannot ") + what + " '" + path + "': " + SystemMessage(GetLastError());
        return false;
    };
    if (!file.IsOpen())
        return fail("create a file beside");
    if (!file.Write(bytes) || !file.Close())
        return fail("write");
    if (!MoveFileExW(file.Path().c_str(), Wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail("write");
    file.Release();
    return true;
}

} // namespace tessmark::cli
