// The manual page and the bash, zsh and fish completions name every command
// and option that --help lists, and the manual every element, exit status,
// section and variable of the environment.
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
    const std::regex option("(^|[ ,])(--[a-z][a-z-]*)");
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
          "lastmodified", "datecreated", "intstgxml"})
        EXPECT_NE(manual.find(word), std::string::npos) << word;
    for (const char* section :
         {".SH EXIT STATUS\n", ".SH ENVIRONMENT\n", ".SH FILES\n", ".SH SEE ALSO\n"})
        EXPECT_NE(manual.find(section), std::string::npos) << section;
    // Everything the tool and the plug-in read from the environment.
    const std::size_t begin = manual.find(".SH ENVIRONMENT\n");
    const std::size_t end = manual.find("\n.SH ", begin + 1);
    ASSERT_NE(begin, std::string::npos);
    const std::string environment = manual.substr(begin, end - begin);
    for (const char* variable :
         {"NO_COLOR", "TERM", "TESSMARK_REGISTRY_FILE", "XDG_CONFIG_HOME", "TMPDIR"})
        EXPECT_NE(environment.find(".B " + std::string(variable) + "\n"), std::string::npos)
            << variable;
    for (const char* status : {".B 0\n", ".B 1\n", ".B 2\n"})
        EXPECT_NE(manual.find(status), std::string::npos) << status;
}

TEST(CliManual, EachCompletionOffersEveryOptionAndCommand) {
    for (const char* file : {"tessmark.bash", "_tessmark", "tessmark.fish"}) {
        const std::string completion = ReadFile(kShare + "/" + file);
        for (const std::string& option : HelpOptions()) {
            // fish names a long option without its dashes: "-l format".
            const std::string name =
                std::string(file) == "tessmark.fish" ? "-l " + option.substr(2) + " " : option;
            EXPECT_NE(completion.find(name), std::string::npos) << file << ": " << option;
        }
        for (const char* word :
             {"render", "merge", "check", "blob", "text ansi json html", "auto always never"})
            EXPECT_NE(completion.find(word), std::string::npos) << file << ": " << word;
    }
}

} // namespace
