/*
 * Gives each log test a private folder and runs the host programs as child processes with a
 * controlled environment. SetUp builds the folder and the environment map, and the Run methods
 * start a host with that map and return its exit status. What the host did is then read back from
 * disk: logs from the temporary folder, engine calls from the stub's call file. TearDown deletes
 * the folder, so results must be read before it.
 */
#include "LogTestSupport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace logtest {
namespace fs = std::filesystem;

namespace {

// Returns the exit status, or -1 with a recorded test failure when the fork or the wait fails or a
// signal ends the child. The program must be a path, since execve does not search PATH.
int RunProcess(const std::string& program, const std::vector<std::string>& arguments,
               const Environment& changes) {
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (changes.count(variable.substr(0, variable.find('='))) == 0)
            variables.push_back(variable);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            variables.push_back(name + "=" + *value);
    }
    // The pointers aim into the strings of variables, so that vector must not change from here
    // until execve.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : argvStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return -1;
    }
    if (child == 0) {
        // execve returns only on failure, and 127 then reaches the parent as an ordinary exit
        // status. _exit skips the exit handlers and unflushed stdio buffers copied from the test
        // process.
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            ADD_FAILURE() << "waitpid failed";
            return -1;
        }
    }
    if (!WIFEXITED(status)) {
        ADD_FAILURE() << program << " did not exit normally (status " << status << ")";
        return -1;
    }
    return WEXITSTATUS(status);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace

std::string RegistryText(const std::string& progId, const std::optional<std::string>& switchBody) {
    std::string text = "Windows Registry Editor Version 5.00\n\n";
    text += std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kAppClsid + "\\ProgID]\n";
    text += "@=\"" + progId + "\"\n\n";
    // nullopt leaves the key out, while an empty body still writes the key, without values.
    if (switchBody) {
        text += "[HKEY_CURRENT_USER\\Software\\Corvane\\Applications\\" + progId +
                "\\PrefSets\\OrtelErrLog]\n";
        text += *switchBody;
    }
    return text;
}

// For example, "a\n\nb\n" gives a, an empty line and b; empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string HostName() {
    // The zeroed extra byte keeps the name terminated even if gethostname cuts it short.
    char name[HOST_NAME_MAX + 1] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

void LogFixture::SetUp() {
    std::string pattern = (fs::path(::testing::TempDir()) / "tessmark-log-XXXXXX").string();
    // mkdtemp replaces the six X in place, so pattern holds the real folder name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    registryFile_ = folder_ / "user.reg";
    tempFolder_ = folder_ / "tmp";
    fs::create_directories(tempFolder_);
    fs::create_directories(folder_ / "home");
    environment_ = {
        {"TESSMARK_REGISTRY_FILE", registryFile_.string()},
        {"TMPDIR", tempFolder_.string()},
        {"HOME", (folder_ / "home").string()},
        {"XDG_CONFIG_HOME", std::nullopt},
        {"LD_LIBRARY_PATH", QORBASE_STUB_DIR},
        {"QORBASE_STUB_CLSID", kAppClsid},
        {"QORBASE_STUB_CALLS", (folder_ / "engine-calls").string()},
        {"QORBASE_STUB_RESULT", std::nullopt},
        {"QORBASE_STUB_DELAY_MS", std::nullopt},
    };
}

void LogFixture::TearDown() {
    std::error_code ignored;
    // folder_ is still empty if SetUp could not create it, and then there is nothing to delete.
    if (!folder_.empty())
        fs::remove_all(folder_, ignored);
}

void LogFixture::WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

int LogFixture::RunModuleHost(const std::vector<std::string>& commands) const {
    std::vector<std::string> arguments{TESSMARK_MODULE_PATH};
    arguments.insert(arguments.end(), commands.begin(), commands.end());
    return RunProcess(LOG_MODULE_HOST, arguments, environment_);
}

int LogFixture::RunDirectHost(const std::vector<std::string>& commands) const {
    return RunProcess(LOG_DIRECT_HOST, commands, environment_);
}

std::vector<LogFile> LogFixture::LogFiles() const {
    std::vector<LogFile> files;
    // The iteration order is unspecified, so a test must not rely on which file comes first.
    for (const fs::directory_entry& entry : fs::directory_iterator(tempFolder_)) {
        struct stat status {};
        stat(entry.path().c_str(), &status);
        files.push_back({entry.path().filename().string(), ReadFile(entry.path()),
                         static_cast<unsigned>(status.st_mode & 07777)});
    }
    return files;
}

// The stub appends one line per call, so three calls give 3; until the first call there is no file
// and the count is 0.
int LogFixture::EngineCalls() const {
    return static_cast<int>(Lines(ReadFile(folder_ / "engine-calls")).size());
}

} // namespace logtest
