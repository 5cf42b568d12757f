// The manual page and the bash completion name every command and option
// that --help lists, and the manual every element and exit status.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using clitest::ReadFile;
using clitest::RunCli;

const std::string kShare = std::string(TESSMARK_SOURCE_DIR) + "/tools/tessmark/share";

// The long options --help names, such as "--format".
std::set<std::string> HelpOptions() {
    const std::string help = RunCli({"--help"}).out;
    std::set<std::string> options;
    const std::regex option("(^|[ ,])(--[a-z]+)");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[2]);
    return options;
}

// roff writes a minus sign in an option as "\-".
std::string Unroff(std::string text) {
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

TEST(CliManual, NamesEveryOptionCommandElementAndExitStatus) {
    const std::set<std::string> options = HelpOptions();
    ASSERT_GT(options.size(), 10u);
    const std::string manual = Unroff(ReadFile(kShare + "/tessmark.1.in"));
    for (const std::string& option : options)
        EXPECT_NE(manual.find(option), std::string::npos) << option;
    for (const char* word :
         {"render", "merge", "check", "blob", "body", "currtime", "currdate", "docname", "docpath",
          "lastmodified", "datecreated", "intstgxml", "NO_COLOR"})
        EXPECT_NE(manual.find(word), std::string::npos) << word;
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n"})
        EXPECT_NE(manual.find(status), std::string::npos) << status;
}

TEST(CliManual, TheCompletionOffersEveryOptionAndCommand) {
    const std::string completion = ReadFile(kShare + "/tessmark.bash");
    for (const std::string& option : HelpOptions())
        EXPECT_NE(completion.find(option), std::string::npos) << option;
    EXPECT_NE(completion.find("render merge check blob"), std::string::npos);
    EXPECT_NE(completion.find("text ansi json html"), std::string::npos);
}

} // namespace
