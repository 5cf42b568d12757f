// What the error-log tests share: a fresh folder per case, the environment of
// the host process, starting the hosts, and reading the log files they leave.
#ifndef TESSMARK_TESTS_LOG_LOGTESTSUPPORT_H
#define TESSMARK_TESTS_LOG_LOGTESTSUPPORT_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace logtest {

/// The class identifier the engine stub hands out, and the ProgID it is
/// registered under in the cases' registry files.
inline constexpr const char* kAppClsid = "{6B1F7C2A-93D4-4E1B-A8C5-0F2D3E4A5B6C}";
inline constexpr const char* kProgId = "Corvane.Ortel.1";

/// Changes to a host's environment: a value, or nullopt to remove the variable.
using Environment = std::map<std::string, std::optional<std::string>>;

/// A registry file: the class registration of kAppClsid as `progId` and, when
/// given, the application's switch key holding `switchBody` (value lines).
std::string RegistryText(const std::string& progId, const std::optional<std::string>& switchBody);

/// `text` split at line feeds, without them; a final line feed ends the last line.
std::vector<std::string> Lines(const std::string& text);

/// The computer's name as gethostname gives it.
std::string HostName();

struct LogFile {
    std::string name;
    std::string content;
    unsigned mode = 0; // permission bits
};

class LogFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Writes `text` as a file, making its folders.
    static void WriteFile(const std::filesystem::path& path, const std::string& text);
    void WriteRegistry(const std::string& text) { WriteFile(registryFile_, text); }

    /// Runs a host with the case's environment; its exit status.
    int RunModuleHost(const std::vector<std::string>& commands) const;
    int RunDirectHost(const std::vector<std::string>& commands) const;

    /// The files in the case's temporary folder.
    std::vector<LogFile> LogFiles() const;
    /// How often the engine stub's QGetAppCLSID ran.
    int EngineCalls() const;

    std::filesystem::path folder_;
    std::filesystem::path registryFile_;
    std::filesystem::path tempFolder_;
    Environment environment_;
};

} // namespace logtest

#endif // TESSMARK_TESTS_LOG_LOGTESTSUPPORT_H
