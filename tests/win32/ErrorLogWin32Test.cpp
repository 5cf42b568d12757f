// The error log on Windows, as a host sees it: each case writes its switch
// and class registration through the registry API (in Wine's prefix, under
// a ProgID of its own), starts a host process that loads Tessmark.dll and
// makes it report E_INVALIDARG, and looks at what the load left in the
// temporary folder it gave that process.
#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8) {
    const std::u16string text = tessmark::ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

std::string Narrow(const std::wstring& wide) {
    return tessmark::ToUtf8(std::u16string(wide.begin(), wide.end()));
}

// The folder that holds this program, the module and the log host.
std::wstring ProgramFolder() {
    wchar_t self[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH + 1);
    std::wstring path(self, length);
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

struct LogFile {
    std::string name;
    std::string content; // as the bytes stand, line ends included
};

// What a case sets up: the switch's value (none: no key), the host engine
// library the process finds, and what its QGetAppCLSID answers.
struct LogCase {
    enum class Engine { Present, Missing, WithoutExport };
    const char* name;
    std::vector<BYTE> value;
    DWORD valueType = REG_DWORD;
    bool switchKey = true;
    Engine engine = Engine::Present;
    const char* engineResult = "0";
};

class ErrorLogWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        // A class identifier and ProgID of this process's own, so that cases
        // running at the same time in one prefix do not meet.
        const DWORD id = GetCurrentProcessId();
        wchar_t clsid[64];
        swprintf(clsid, 64, L"{7E55A%03X-0000-4000-8000-%012X}", id & 0xFFFu, id);
        clsid_ = clsid;
        progId_ = L"Tessmark.LogTest." + std::to_wstring(id);
        // The folder is read before a case sets TMP for its host process.
        static const std::wstring base = [] {
            wchar_t folder[MAX_PATH + 1] = {};
            GetTempPathW(MAX_PATH + 1, folder);
            return std::wstring(folder);
        }();
        ASSERT_FALSE(base.empty());
        tempDir_ = base + L"tessmark-log-" + std::to_wstring(id) + L"\\";
        RemoveFolder();
        ASSERT_TRUE(CreateDirectoryW(tempDir_.c_str(), nullptr));
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid_).c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Corvane\\Applications\\" + progId_).c_str());
        RemoveFolder();
    }

    void RemoveFolder() {
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((tempDir_ + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                DeleteFileW((tempDir_ + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(tempDir_.c_str());
    }

    static void SetDefault(HKEY root, const std::wstring& key, DWORD type, const void* data,
                           DWORD size) {
        HKEY opened = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &opened,
                                  nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExW(opened, nullptr, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(opened);
    }

    // Registers the class's ProgID and writes the switch.
    void WriteRegistry(const LogCase& setup) {
        const std::wstring progId = progId_;
        SetDefault(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid_ + L"\\ProgID", REG_SZ, progId.c_str(),
                   static_cast<DWORD>((progId.size() + 1) * sizeof(wchar_t)));
        if (setup.switchKey)
            SetDefault(HKEY_CURRENT_USER,
                       L"Software\\Corvane\\Applications\\" + progId_ + L"\\PrefSets\\OrtelErrLog",
                       setup.valueType, setup.value.data(), static_cast<DWORD>(setup.value.size()));
    }

    // Runs the log host in a process of its own: two reports of E_INVALIDARG.
    DWORD RunHost(const LogCase& setup) {
        const std::wstring folder = ProgramFolder();
        std::wstring path = L"";
        if (setup.engine == LogCase::Engine::Present)
            path = folder + L"qorbase-stub";
        else if (setup.engine == LogCase::Engine::WithoutExport)
            path = folder + L"qorbase-stub-noexport";
        SetEnvironmentVariableW(L"PATH", path.empty() ? L"C:\\windows\\system32" : path.c_str());
        SetEnvironmentVariableW(L"TMP", tempDir_.c_str());
        SetEnvironmentVariableW(L"TEMP", tempDir_.c_str());
        SetEnvironmentVariableW(L"QORBASE_STUB_CLSID", clsid_.c_str());
        SetEnvironmentVariableW(L"QORBASE_STUB_RESULT", Wide(setup.engineResult).c_str());

        std::wstring command = L"\"" + folder + L"log_module_host.exe\" \"" + folder +
                               L"Tessmark.dll\" validate validate";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            tempDir_.c_str(), &startup, &process)) {
            ADD_FAILURE() << "cannot start the log host: " << GetLastError();
            return ~0u;
        }
        WaitForSingleObject(process.hProcess, 60'000);
        DWORD exitCode = ~0u;
        GetExitCodeProcess(process.hProcess, &exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return exitCode;
    }

    std::vector<LogFile> LogFiles() const {
        std::vector<LogFile> files;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW((tempDir_ + L"*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return files;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::ifstream in(std::filesystem::path(tempDir_ + name), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            files.push_back({Narrow(name), content.str()});
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return files;
    }

    std::wstring clsid_;
    std::wstring progId_;
    std::wstring tempDir_;
};

std::vector<BYTE> Dword(std::uint32_t value) {
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

TEST_F(ErrorLogWin32Test, OnWritesTheHeaderAndOneLinePerReport) {
    WriteRegistry({"on", Dword(1)});
    ASSERT_EQ(RunHost({"on", Dword(1)}), 0u);
    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name.rfind("OrtelErrLog", 0), 0u) << files[0].name;
    EXPECT_EQ(files[0].name.size(), std::string("OrtelErrLog").size() + 6) << files[0].name;

    char computer[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD computerSize = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &computerSize));
    // A text-mode stream: every line ends "\r\n".
    const std::regex pattern("Timestamp   : [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9]\\d "
                             "\\d{2}:\\d{2}:\\d{2} \\d{4}\r\n"
                             "Computer    : " +
                             std::string(computer) +
                             "\r\n"
                             "Application : " +
                             Narrow(progId_) +
                             "\r\n"
                             "\r\n"
                             "(.+\\.cpp\\(\\d+\\): Error 0x80070057 \\(\\[FACILITY_NULL\\] "
                             "E_INVALIDARG\\)\\.  \r\n){2}");
    EXPECT_TRUE(std::regex_match(files[0].content, pattern)) << files[0].content;
}

TEST_F(ErrorLogWin32Test, OffOrUnreadableSwitchesAndMissingEnginesCreateNoFile) {
    const LogCase cases[] = {
        {"no switch key", {}, REG_DWORD, false},
        {"switch value 0", Dword(0)},
        {"switch value longer than 4 bytes", {1, 0, 0, 0, 0, 0, 0, 0}, REG_QWORD},
        {"no host engine library", Dword(1), REG_DWORD, true, LogCase::Engine::Missing},
        {"host engine without QGetAppCLSID", Dword(1), REG_DWORD, true,
         LogCase::Engine::WithoutExport},
        {"QGetAppCLSID fails", Dword(1), REG_DWORD, true, LogCase::Engine::Present, "80004005"},
    };
    for (const LogCase& setup : cases) {
        SCOPED_TRACE(setup.name);
        TearDown();
        SetUp();
        WriteRegistry(setup);
        EXPECT_EQ(RunHost(setup), 0u) << "the host goes on whatever the log does";
        EXPECT_TRUE(LogFiles().empty());
    }
}

} // namespace
