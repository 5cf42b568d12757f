// Writing the output file on Windows: a new file beside the target
// (CREATE_NEW, under a name of this process's own), then MoveFileExW over the
// target, which replaces it in one step. A target that is no disk file (NUL,
// CON, a named pipe) is written in place. Ctrl-C, Ctrl-Break and closing the
// console delete the new file before the process ends.
#include "../OutputFile.h"

#include "../TerminalText.h"
#include <tessmark/TessmarkHost.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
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

// The new file the console's control handler deletes; it runs on a thread
// of its own, and the process ends after it.
std::atomic<const wchar_t*> pendingPath{nullptr};

BOOL WINAPI DeletePending(DWORD) {
    if (const wchar_t* path = pendingPath.load())
        DeleteFileW(path); // shared for deletion: gone once the process ends
    return FALSE;          // the default handler ends the process
}

bool IsDiskFile(const std::wstring& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return true; // missing, or to be refused by the move
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
    CloseHandle(handle);
    return disk;
}

} // namespace

struct OutputFile::State {
    std::string path; // as given, for messages
    std::wstring target;
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::wstring temporary; // empty when the target is written in place

    ~State() {
        Close();
        if (!temporary.empty()) {
            Forget();
            DeleteFileW(temporary.c_str());
        }
    }

    bool Close() {
        if (handle == INVALID_HANDLE_VALUE)
            return true;
        return CloseHandle(std::exchange(handle, INVALID_HANDLE_VALUE)) != FALSE;
    }
    void Forget() {
        pendingPath.store(nullptr);
        SetConsoleCtrlHandler(DeletePending, FALSE);
    }
    bool Fail(const char* what, std::string& error) const {
        error = std::string("cannot ") + what + " " + QuoteName(path) + ": " +
                SystemMessage(GetLastError());
        return false;
    }
    bool Write(std::string_view bytes) {
        while (!bytes.empty()) {
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
            DWORD written = 0;
            if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr))
                return false;
            bytes.remove_prefix(written);
        }
        return true;
    }
    bool CreateTemporary(std::string& error) {
        const std::size_t separator = path.find_last_of("\\/:");
        const std::string folder =
            separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
        const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
        const std::wstring stem = Wide(folder + "." + name);
        SetConsoleCtrlHandler(DeletePending, TRUE);
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            std::wstring candidate = stem + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                     std::to_wstring(GetTickCount() + attempt) + L".tmp";
            handle = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle != INVALID_HANDLE_VALUE) {
                temporary = std::move(candidate);
                pendingPath.store(temporary.c_str());
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        const DWORD failure = GetLastError();
        SetConsoleCtrlHandler(DeletePending, FALSE);
        SetLastError(failure);
        return Fail("create a file beside", error);
    }
};

OutputFile::OutputFile() = default;
OutputFile::~OutputFile() = default;

bool OutputFile::Open(const std::string& path, std::string& error) {
    state_ = std::make_unique<State>();
    State& state = *state_;
    state.path = path;
    state.target = Wide(path);
    if (IsDiskFile(state.target))
        return state.CreateTemporary(error);
    state.handle =
        CreateFileW(state.target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (state.handle == INVALID_HANDLE_VALUE)
        return state.Fail("write", error);
    return true;
}

bool OutputFile::Append(std::string_view bytes, std::string& error) {
    State& state = *state_;
    if (state.Write(bytes))
        return true;
    return state.Fail("write", error);
}

bool OutputFile::Commit(std::string_view bytes, std::string& error) {
    State& state = *state_;
    if (!state.Write(bytes)) {
        const DWORD failure = GetLastError();
        state.Close();
        SetLastError(failure);
        return state.Fail("write", error);
    }
    if (!state.Close())
        return state.Fail("write", error);
    if (state.temporary.empty())
        return true;
    if (!MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return state.Fail("write", error);
    state.Forget();
    state.temporary.clear();
    return true;
}

} // namespace tessmark::cli
