// The error log as a host sees it: each case loads Tessmark.so in a host
// process of its own, makes the component report E_INVALIDARG (ValidateMarkup
// with a null result) and looks at what the load left in its temporary folder.
#include "LogTestSupport.h"

#include <ctime>
#include <fstream>
#include <regex>
#include <set>

namespace logtest {
namespace {

namespace fs = std::filesystem;

// In a registry file "@" names the default value of a key; here it is the number one, which turns
// the log on.
const std::string kOn = "@=dword:00000001\n";

// A line of the report that ValidateMarkup makes; its source place must be
// a report point of the module.
void ExpectValidateLine(const std::string& line) {
    // Captures the source path and the line number. The end of the pattern demands the two closing
    // spaces and no extra text after them.
    static const std::regex pattern(
        R"(^(.+\.cpp)\((\d+)\): Error 0x80070057 \(\[FACILITY_NULL\] E_INVALIDARG\)\.  $)");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
    // A relative place is relative to the build folder, or to the source folder
    // where the flags map it there (-ffile-prefix-map=SOURCE=., as Debian's do).
    fs::path source(match[1].str());
    // The build folder is tried first; if the file is not there, the path is taken from the source
    // folder.
    if (source.is_relative()) {
        const fs::path fromBuild = fs::path(TESSMARK_BINARY_DIR) / source;
        source = fs::exists(fromBuild) ? fromBuild : fs::path(TESSMARK_SOURCE_DIR) / source;
    }
    std::ifstream in(source);
    std::string text;
    // Reads as many lines as the number says, so for 3 the text ends up holding the third line. If
    // the file can't be opened the text stays empty and the check below fails.
    for (int n = std::stoi(match[2].str()); n > 0 && std::getline(in, text);)
        --n;
    EXPECT_NE(text.find("Report("), std::string::npos) << source << " line " << match[2];
}

// asctime's text, without its line end, for every second in [from, to].
std::set<std::string> Timestamps(std::time_t from, std::time_t to) {
    std::set<std::string> texts;
    // Both ends are included, as the clock may move on while the host runs. The text depends on
    // the local time zone, so this process and the host have to share it.
    for (std::time_t t = from; t <= to; ++t) {
        std::tm local{};
        char text[32];
        localtime_r(&t, &local);
        asctime_r(&local, text);
        // asctime gives 24 characters and a line end, for instance "Thu Jan  1 00:00:00 1970"; the
        // line end is dropped.
        texts.insert(std::string(text, 24));
    }
    return texts;
}

using ErrorLogTest = LogFixture;

TEST_F(ErrorLogTest, OnWritesTheHeaderAndOneLinePerReport) {
    WriteRegistry(RegistryText(kProgId, kOn));
    // Taken on both sides of the run, so that the log's time stamp has to lie between the two.
    const std::time_t before = std::time(nullptr);
    ASSERT_EQ(RunModuleHost({"validate", "validate"}), 0);
    const std::time_t after = std::time(nullptr);

    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    // Readable and writable by the owner alone.
    EXPECT_EQ(files[0].mode, 0600u);
    EXPECT_EQ(files[0].name.rfind("OrtelErrLog", 0), 0u) << files[0].name;
    // The fixed prefix is followed by six characters that differ from file to file; they are not
    // compared.
    EXPECT_EQ(files[0].name.size(), std::string("OrtelErrLog").size() + 6) << files[0].name;

    const std::string& content = files[0].content;
    ASSERT_FALSE(content.empty());
    EXPECT_EQ(content.back(), '\n');
    const std::vector<std::string> lines = Lines(content);
    // Four header lines, the last one empty, and one line for each of the two reports.
    ASSERT_EQ(lines.size(), 6u) << content;
    // The time stamp line ends with asctime's own line end, and only that.
    ASSERT_EQ(lines[0].rfind("Timestamp   : ", 0), 0u) << lines[0];
    // The label up to and including the space after the colon is 14 characters long. The rest has
    // to equal one of the texts completely, so a stray character after the year fails too.
    EXPECT_EQ(Timestamps(before, after).count(lines[0].substr(14)), 1u) << lines[0];
    EXPECT_EQ(lines[1], "Computer    : " + HostName());
    EXPECT_EQ(lines[2], std::string("Application : ") + kProgId);
    EXPECT_EQ(lines[3], "");
    ExpectValidateLine(lines[4]);
    // Both calls fail at the same place in the module, so their lines are identical.
    EXPECT_EQ(lines[5], lines[4]);
}

TEST_F(ErrorLogTest, ProgIdControlCharactersAreEscapedInTheHeader) {
    // A title-setting and a screen-clearing sequence, a bell, a C1 introducer,
    // the last C1 control and the no-break space just past the range.
    const std::string progId = "Evil\x1b]0;owned\x07.\x1b[2J\xC2\x9B"
                               "1\xC2\x9F\xC2\xA0";
    // The literal above is split after \x9B because a hex escape takes in all hex digits that
    // follow, and the 1 would become part of it.
    WriteRegistry(RegistryText(progId, kOn));
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::string& content = files[0].content;
    EXPECT_EQ(content.find('\x1b'), std::string::npos) << content;
    EXPECT_EQ(content.find('\x07'), std::string::npos) << content;
    const std::vector<std::string> lines = Lines(content);
    ASSERT_EQ(lines.size(), 5u) << content;
    EXPECT_EQ(lines[2], "Application : Evil\\x1b]0;owned\\x07.\\x1b[2J\\u009b1\\u009f\xC2\xA0");
    ExpectValidateLine(lines[4]);
}

TEST_F(ErrorLogTest, ReportsOfTheWholeResolutionCarryTheirSourcePlace) {
    WriteRegistry(RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({"lookup"}), 0);
    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> lines = Lines(files[0].content);
    // Four header lines and the three reports listed below.
    ASSERT_EQ(lines.size(), 7u) << files[0].content;
    // The record does not parse: reported by the item, then by the fetch.
    // The element without a stream: the search reports its null key.
    const std::pair<const char*, const char*> expected[] = {
        {"XMLStgItem.cpp", "Error 0x80004005 ([FACILITY_NULL] E_FAIL)"},
        {"FetchSourceData.cpp", "Error 0x80004005 ([FACILITY_NULL] E_FAIL)"},
        {"XMLStgItem.cpp", "Error 0x80070057 ([FACILITY_NULL] E_INVALIDARG)"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const std::string& line = lines[4 + i];
        SCOPED_TRACE(line);
        // The bracket that opens the line number is part of the search, so the name has to be the
        // end of the reported path.
        EXPECT_NE(line.find(std::string(expected[i].first) + "("), std::string::npos);
        EXPECT_NE(line.find(expected[i].second), std::string::npos);
    }
}

TEST_F(ErrorLogTest, OnButNothingReportedMakesNoFile) {
    WriteRegistry(RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({}), 0);
    EXPECT_TRUE(LogFiles().empty());
    // Loading the module does not ask the engine at all; the switch is looked up when the first
    // report is made.
    EXPECT_EQ(EngineCalls(), 0);
}

TEST_F(ErrorLogTest, EachLoadMakesANewFile) {
    WriteRegistry(RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    const std::vector<LogFile> files = LogFiles();
    // Each run is a process of its own and so a new load. The second has to make its own file and
    // leave the first one as it was, with its header and one report.
    ASSERT_EQ(files.size(), 2u);
    for (const LogFile& file : files)
        EXPECT_EQ(Lines(file.content).size(), 5u) << file.name;
}

TEST_F(ErrorLogTest, SwitchTurnedOnDuringALoadWaitsForTheNextLoad) {
    WriteRegistry(RegistryText(kProgId, std::nullopt));
    const fs::path onFile = folder_ / "on.reg";
    WriteFile(onFile, RegistryText(kProgId, kOn));
    // The first call reports while the switch key is still missing. The registry file is then
    // replaced by one that turns the log on, and two more reports follow in the same process.
    ASSERT_EQ(RunModuleHost({"validate", "replace", onFile.string(), registryFile_.string(),
                             "validate", "validate"}),
              0);
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_EQ(EngineCalls(), 1); // the failed open is not retried
}

TEST_F(ErrorLogTest, SwitchTurnedOffDuringALoadKeepsTheLogOn) {
    WriteRegistry(RegistryText(kProgId, kOn));
    const fs::path offFile = folder_ / "off.reg";
    WriteFile(offFile, RegistryText(kProgId, "@=dword:00000000\n"));
    ASSERT_EQ(RunModuleHost(
                  {"validate", "replace", offFile.string(), registryFile_.string(), "validate"}),
              0);
    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    // Four header lines and two reports: the one made after the switch went to zero is still
    // written, as the file was already open.
    EXPECT_EQ(Lines(files[0].content).size(), 6u) << files[0].content;
}

// Where the registry file is looked for.
TEST_F(ErrorLogTest, RegistryFileFromXdgConfigHome) {
    // The explicit file would be taken first, so its variable has to go before the lookup can
    // reach the configuration folder.
    environment_["TESSMARK_REGISTRY_FILE"] = std::nullopt;
    environment_["XDG_CONFIG_HOME"] = (folder_ / "config").string();
    WriteFile(folder_ / "config" / "Corvane" / "user.reg", RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    EXPECT_EQ(LogFiles().size(), 1u);
}

TEST_F(ErrorLogTest, RegistryFileFromHome) {
    environment_["TESSMARK_REGISTRY_FILE"] = std::nullopt;
    // With neither of the other two places set by this test, the file is expected under .config in
    // the home folder.
    WriteFile(folder_ / "home" / ".config" / "Corvane" / "user.reg", RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    EXPECT_EQ(LogFiles().size(), 1u);
}

TEST_F(ErrorLogTest, ExplicitRegistryFileComesFirst) {
    environment_["XDG_CONFIG_HOME"] = (folder_ / "config").string();
    WriteFile(folder_ / "config" / "Corvane" / "user.reg", RegistryText(kProgId, kOn));
    // The explicit file registers the application but has no switch, while the one in the
    // configuration folder turns the log on. No log file therefore means that the second file was
    // not consulted, not even for the missing key.
    WriteRegistry(RegistryText(kProgId, std::nullopt));
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    EXPECT_TRUE(LogFiles().empty());
}

TEST_F(ErrorLogTest, RegistryFileInUtf16) {
    const std::string text = RegistryText(kProgId, kOn);
    // Starts with the little-endian byte order mark. Each character is then followed by a zero
    // byte, so W becomes 57 00; this is right for ASCII text only.
    std::string utf16 = "\xFF\xFE";
    for (char c : text) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    WriteRegistry(utf16);
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    EXPECT_EQ(LogFiles().size(), 1u);
}

TEST_F(ErrorLogTest, EngineAlreadyLoadedIsFoundWithoutSearchPath) {
    // Without the search path the engine can't be found by its name on disk. The host loads it by
    // its full path before the first report, and the module has to pick up that copy.
    environment_["LD_LIBRARY_PATH"] = std::nullopt;
    WriteRegistry(RegistryText(kProgId, kOn));
    ASSERT_EQ(RunModuleHost({"preload", QORBASE_STUB_PATH, "validate"}), 0);
    EXPECT_EQ(LogFiles().size(), 1u);
}

// Switch values and registrations that turn the log on.
struct OnCase {
    const char* name;
    std::string progId;
    std::string switchBody;
    // Applied over the fixture's environment before the host starts.
    Environment changes;
};

void PrintTo(const OnCase& value, std::ostream* out) {
    *out << value.name;
}

class ErrorLogOnTest : public LogFixture, public ::testing::WithParamInterface<OnCase> {};

TEST_P(ErrorLogOnTest, LogsUnderTheProgId) {
    const OnCase& param = GetParam();
    WriteRegistry(RegistryText(param.progId, param.switchBody));
    for (const auto& [name, value] : param.changes)
        environment_[name] = value;
    ASSERT_EQ(RunModuleHost({"validate"}), 0);
    const std::vector<LogFile> files = LogFiles();
    ASSERT_EQ(files.size(), 1u);
    const std::vector<std::string> lines = Lines(files[0].content);
    ASSERT_EQ(lines.size(), 5u) << files[0].content;
    // The ProgId has to arrive in the header byte for byte, the non-ASCII one included.
    EXPECT_EQ(lines[2], "Application : " + param.progId);
    ExpectValidateLine(lines[4]);
}

// What counts is four bytes that are not all zero. The raw bytes 00,00,00,01 read as a
// little-endian number are 0x01000000, which is as good as one. The result 00000001 is a success
// code too, so the engine's answer is still used.
INSTANTIATE_TEST_SUITE_P(
    Switch, ErrorLogOnTest,
    ::testing::Values(
        OnCase{"DwordOne", kProgId, kOn, {}},
        OnCase{"AnyNonZeroDword", kProgId, "@=dword:ffffffff\n", {}},
        OnCase{"FourRawBytes", kProgId, "@=hex:00,00,00,01\n", {}},
        // The value's type is not examined: "yes" and its NUL are four bytes.
        OnCase{"ThreeCharacterString", kProgId, "@=\"yes\"\n", {}},
        OnCase{"SuccessCodeOtherThanSOk", kProgId, kOn, {{"QORBASE_STUB_RESULT", "00000001"}}},
        // 30 + 208 + 21 characters and the terminator fill the 260-byte key path.
        OnCase{"LongestProgIdThatFits", std::string(208, 'P'), kOn, {}},
        OnCase{"NonAsciiProgId", "C\xC3\xB3rvane.\xC3\x84rger.1", kOn, {}}),
    [](const ::testing::TestParamInfo<OnCase>& info) { return std::string(info.param.name); });

// Everything else leaves the log off for the whole load.
struct OffCase {
    const char* name;
    // Without a text the test writes no registry file.
    std::optional<std::string> registry; // nullopt: no registry file
    Environment changes;
    // 0 where the engine library or its export can't be found, since there is nothing to call; 1
    // in the other cases, although three reports are made.
    int engineCalls;
};

void PrintTo(const OffCase& value, std::ostream* out) {
    *out << value.name;
}

class ErrorLogOffTest : public LogFixture, public ::testing::WithParamInterface<OffCase> {};

TEST_P(ErrorLogOffTest, MakesNoFileAndTriesOnce) {
    const OffCase& param = GetParam();
    if (param.registry)
        WriteRegistry(*param.registry);
    for (const auto& [name, value] : param.changes)
        environment_[name] = value;
    // Three reports in one load, so that a second try at opening the log would show in the
    // engine's call count.
    ASSERT_EQ(RunModuleHost({"validate", "validate", "validate"}), 0);
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_EQ(EngineCalls(), param.engineCalls);
}

// For the case that builds its registry text by hand, in order to leave out the registration of
// the class.
const std::string kHeader = "Windows Registry Editor Version 5.00\n";

// The cases sit just outside the accepted ones: "true" and its NUL are five bytes, hex:01,00 is
// two. A ProgId of 209 characters makes the key path 30 + 209 + 21 = 260, which leaves no room for
// the terminator. The last case has its switch on and fails later, when the file is to be made in
// a folder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Switch, ErrorLogOffTest,
    ::testing::Values(
        OffCase{"SwitchKeyMissing", RegistryText(kProgId, std::nullopt), {}, 1},
        OffCase{"DefaultValueMissing", RegistryText(kProgId, "\"Other\"=dword:00000001\n"), {}, 1},
        OffCase{"ValueZero", RegistryText(kProgId, "@=dword:00000000\n"), {}, 1},
        OffCase{"ValueLongerThanFourBytes", RegistryText(kProgId, "@=hex:01,00,00,00,00\n"), {}, 1},
        OffCase{"StringLongerThanFourBytes", RegistryText(kProgId, "@=\"true\"\n"), {}, 1},
        OffCase{"ValueShorterThanFourBytes", RegistryText(kProgId, "@=hex:01,00\n"), {}, 1},
        OffCase{"NoRegistryFile", std::nullopt, {}, 1},
        OffCase{"ClassNotRegistered",
                kHeader + "[HKEY_CURRENT_USER\\Software\\Corvane\\Applications\\" + kProgId +
                    "\\PrefSets\\OrtelErrLog]\n" + kOn,
                {},
                1},
        OffCase{"SwitchUnderAnotherRoot",
                RegistryText(kProgId, std::nullopt) + "[HKEY_LOCAL_MACHINE\\Software\\Corvane\\" +
                    "Applications\\" + kProgId + "\\PrefSets\\OrtelErrLog]\n" + kOn,
                {},
                1},
        OffCase{"AnotherApplication",
                RegistryText(kProgId, kOn),
                {{"QORBASE_STUB_CLSID", "{00000000-0000-0000-0000-000000000001}"}},
                1},
        OffCase{"KeyPathTooLong", RegistryText(std::string(209, 'P'), kOn), {}, 1},
        OffCase{"ProgIdTooLong", RegistryText(std::string(300, 'P'), kOn), {}, 1},
        OffCase{"EngineLibraryMissing",
                RegistryText(kProgId, kOn),
                {{"LD_LIBRARY_PATH", std::nullopt}},
                0},
        OffCase{"EngineExportMissing",
                RegistryText(kProgId, kOn),
                {{"LD_LIBRARY_PATH", QORBASE_STUB_NOEXPORT_DIR}},
                0},
        OffCase{"GetAppClsidFails",
                RegistryText(kProgId, kOn),
                {{"QORBASE_STUB_RESULT", "80004005"}},
                1},
        OffCase{"TemporaryFolderMissing",
                RegistryText(kProgId, kOn),
                {{"TMPDIR", "/nonexistent-tessmark-folder"}},
                1}),
    [](const ::testing::TestParamInfo<OffCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace logtest
