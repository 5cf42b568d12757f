// Report lines for codes the module itself can't produce, and concurrent
// first reports: a host that calls reportError through the static library,
// one process per case.
#include "LogTestSupport.h"

#include <algorithm>
#include <regex>
#include <set>

namespace logtest {
namespace {

// Each test starts with the log switched on for kProgId; a test that needs it off writes the
// registry again before it runs the host.
class ErrorLogDirectTest : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        WriteRegistry(RegistryText(kProgId, "@=dword:00000001\n"));
    }

    // The report lines of the one log file, after its four header lines.
    std::vector<std::string> ReportLines() {
        const std::vector<LogFile> files = LogFiles();
        // The line checks need exactly one file. With none or several the test is marked as failed
        // and an empty list goes back, so the caller's own comparison runs without reading out of
        // range.
        if (files.size() != 1) {
            ADD_FAILURE() << files.size() << " log files";
            return {};
        }
        std::vector<std::string> lines = Lines(files[0].content);
        if (lines.size() < 4) {
            ADD_FAILURE() << "no header: " << files[0].content;
            return {};
        }
        // A second header written into the same file would show up here as another Timestamp line.
        EXPECT_EQ(
            std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) { return line.rfind("Timestamp", 0) == 0; }),
            1);
        return {lines.begin() + 4, lines.end()};
    }
};

// One report and the exact line it has to leave in the log.
struct LineCase {
    const char* name;
    std::vector<std::string> report; // code, line, file, extra text
    std::string expected;
};

// Lets GoogleTest print the case's name for the parameter.
void PrintTo(const LineCase& value, std::ostream* out) {
    *out << value.name;
}

class ErrorLogLineTest : public ErrorLogDirectTest,
                         public ::testing::WithParamInterface<LineCase> {};

TEST_P(ErrorLogLineTest, WritesTheLine) {
    std::vector<std::string> commands{"report"};
    commands.insert(commands.end(), GetParam().report.begin(), GetParam().report.end());
    // The host gets the word "report" followed by the four texts of the case, in the order given
    // in LineCase.
    ASSERT_EQ(RunDirectHost(commands), 0);
    // Comparing whole lists also proves that nothing else was written after the header.
    EXPECT_EQ(ReportLines(), std::vector<std::string>{GetParam().expected});
}

// Bits 16 to 28 of a code are its facility: 0x80070057 gives 7 and 0x80050001 gives 5. The two
// spaces after the full stop stay even when no extra text follows, so the expected lines end in
// them.
INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorLogLineTest,
    ::testing::Values(
        LineCase{"InvalidArg",
                 {"80070057", "42", "src/Tessmark.cpp", "@null"},
                 "src/Tessmark.cpp(42): Error 0x80070057 ([FACILITY_NULL] E_INVALIDARG).  "},
        // Facility 7 shares the table of facility 0, label included.
        LineCase{"OutOfMemory",
                 {"8007000e", "7", "a.cpp", "@null"},
                 "a.cpp(7): Error 0x8007000e ([FACILITY_NULL] E_OUTOFMEMORY).  "},
        // Both texts empty: the brackets hold only the space between them.
        LineCase{"FacilityWithoutTable",
                 {"80050001", "9", "a.cpp", "@null"},
                 "a.cpp(9): Error 0x80050001 ([] ).  "},
        LineCase{"UnnamedCodeZeroPadded",
                 {"0000000a", "1", "a.cpp", "@null"},
                 "a.cpp(1): Error 0x0000000a ([FACILITY_NULL] ).  "},
        LineCase{"ExtraTextAfterTwoSpaces",
                 {"80004005", "3", "a.cpp", "disk full"},
                 "a.cpp(3): Error 0x80004005 ([FACILITY_NULL] E_FAIL).  disk full"},
        LineCase{"NullFileAndNegativeLine",
                 {"80004005", "-1", "@null", "@null"},
                 "(-1): Error 0x80004005 ([FACILITY_NULL] E_FAIL).  "}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST_F(ErrorLogDirectTest, ConcurrentFirstReportsOpenOnceAndWriteWholeLines) {
    constexpr int kThreads = 8;
    // The engine lingers, so the other first reports queue at the open step.
    environment_["QORBASE_STUB_DELAY_MS"] = "50";
    ASSERT_EQ(RunDirectHost({"threads", std::to_string(kThreads), "80070057"}), 0);
    // Eight threads report at once, yet one of them alone may go through the open step.
    EXPECT_EQ(EngineCalls(), 1);

    const std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads));
    // Anchored at both ends, so a line with pieces of two reports mixed together does not match.
    static const std::regex pattern(
        R"(^threads\.cpp\((\d+)\): Error 0x80070057 \(\[FACILITY_NULL\] E_INVALIDARG\)\.  $)");
    std::set<int> reportLines;
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, pattern)) << line;
        reportLines.insert(std::stoi(match[1].str()));
    }
    // The reports carry different line numbers, so eight distinct ones among eight lines mean that
    // none was lost or written twice.
    EXPECT_EQ(reportLines.size(), static_cast<std::size_t>(kThreads));
}

TEST_F(ErrorLogDirectTest, ReportsWhileOffDoNothing) {
    // Replaces the switch value that SetUp wrote.
    WriteRegistry(RegistryText(kProgId, "@=dword:00000000\n"));
    ASSERT_EQ(
        RunDirectHost({"threads", "4", "80070057", "report", "8007000e", "1", "a.cpp", "@null"}),
        0);
    EXPECT_TRUE(LogFiles().empty());
    // One engine call for all these reports: the outcome "off" is remembered and not looked up
    // again.
    EXPECT_EQ(EngineCalls(), 1);
}

} // namespace
} // namespace logtest
