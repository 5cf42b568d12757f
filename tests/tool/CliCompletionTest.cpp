// The bash, zsh and fish completions, run in their shells: each completes
// commands, options and their values, and the files of --data and --blob
// after the stream's "STREAM=" without offering that part again.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TempDir;

const std::string kShare = std::string(TESSMARK_SOURCE_DIR) + "/tools/tessmark/share";
const std::string kHarness = std::string(TESSMARK_SOURCE_DIR) + "/tests/tool/completion";

// A guard against a shell that waits for ever; the completions answer at once.
const std::string kTimeout = "/usr/bin/timeout";

// A program that can run, or (`mode` R_OK) a file that can be read.
bool Installed(const std::string& path, int mode = X_OK) {
    return ::access(path.c_str(), mode) == 0;
}

// A folder to complete in: data/customer.xml, data/other.xml, data/sub/, a.xml.
class CliCompletion : public ::testing::Test {
protected:
    CliCompletion() {
        fs::create_directories(dir.Path() / "data" / "sub");
        dir.Write("data/customer.xml", "<customer/>");
        dir.Write("data/other.xml", "<other/>");
        dir.Write("a.xml", "<body/>");
    }

    TempDir dir;
};

TEST_F(CliCompletion, Bash) {
    if (!Installed("/usr/share/bash-completion/bash_completion", R_OK))
        GTEST_SKIP() << "bash-completion not installed (Debian's bash-completion package)";
    struct Case {
        const char* line;
        const char* replies; // one per line, then the options the completion set
    };
    // Readline replaces what follows the last '=' of the word, so that is what
    // the candidates hold; with -o filenames it marks a folder with '/' and
    // leaves no space after it.
    const Case cases[] = {
        {"tessmark ", "render\nmerge\ncheck\nblob\noptions: \n"},
        {"tessmark render --fo", "--format\noptions: \n"},
        {"tessmark render --format ", "text\nansi\njson\nhtml\noptions: \n"},
        {"tessmark render --color a", "auto\nalways\noptions: \n"},
        {"tessmark check --c", "options: \n"},
        {"tessmark render --data customer=data/cu", "data/customer.xml\noptions: -o filenames\n"},
        {"tessmark render --data customer=da", "data\noptions: -o filenames\n"},
        {"tessmark render --data=customer=data/cu", "data/customer.xml\noptions: -o filenames\n"},
        {"tessmark render --blob b=data/s", "data/sub\noptions: -o filenames\n"},
        {"tessmark render --data customer", "options: \n"},
        // After a ',' of --data's list the word's start stays in the candidate:
        // the completion marks the folder itself.
        {"tessmark render --data o=a.xml,data/cu",
         "a.xml,data/customer.xml\noptions: -o filenames +o filenames\n"},
        {"tessmark render --data o=a.xml,da",
         "a.xml,data/\noptions: -o filenames -o nospace +o filenames\n"},
        {"tessmark render --blob o=a.xml,da", "options: \n"}, // a blob's name is taken whole
    };
    const auto complete = [&](const char* line, std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"--norc", kHarness + "/complete.bash",
                                      kShare + "/tessmark.bash", dir.Path().string(), line};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunCli(args, "", "", "/bin/bash");
    };
    for (const Case& c : cases) {
        const auto result = complete(c.line);
        EXPECT_EQ(result.exitCode, 0) << c.line << "\n" << result.err;
        EXPECT_EQ(result.out, c.replies) << c.line;
    }
    // Without '=' among the break characters the whole word is replaced.
    const auto whole = complete("tessmark render --data customer=da", {" \t\n"});
    EXPECT_EQ(whole.out, "customer=data/\noptions: -o filenames -o nospace +o filenames\n");
}

TEST_F(CliCompletion, Zsh) {
    if (!Installed("/usr/bin/zsh"))
        GTEST_SKIP() << "zsh not found at /usr/bin/zsh (Debian's zsh package)";
    struct Case {
        const char* line;
        const char* buffer; // the command line after Tab
        std::vector<const char*> listed;
    };
    const Case cases[] = {
        {"tessmark ", "tessmark ", {"render", "check", "blob", "tagged text"}},
        {"tessmark ren", "tessmark render ", {}},
        {"tessmark render --",
         "tessmark render --",
         {"--doc", "--caption", "--format", "--color", "--output", "--css", "--data", "--blob",
          "--module", "--strict", "--quiet", "--help", "--version"}},
        {"tessmark render --format h", "tessmark render --format html ", {}},
        {"tessmark render --color al", "tessmark render --color always ", {}},
        {"tessmark render --data customer=data/cu",
         "tessmark render --data customer=data/customer.xml ",
         {}},
        {"tessmark render --data customer=da", "tessmark render --data customer=data/", {}},
        {"tessmark render --data=c=data/cu", "tessmark render --data=c=data/customer.xml ", {}},
        {"tessmark render --data o=a.xml,data/cu",
         "tessmark render --data o=a.xml,data/customer.xml ",
         {}},
        {"tessmark render --blob b=data/",
         "tessmark render --blob b=data/",
         {"customer.xml", "other.xml", "sub"}},
        {"tessmark check --", "tessmark check --", {"--module", "--strict", "--quiet"}},
    };
    for (const Case& c : cases) {
        const auto result = RunCli({"60", "/usr/bin/zsh", "-f", kHarness + "/complete.zsh", kShare,
                                    dir.Path().string(), c.line},
                                   "", "", kTimeout);
        EXPECT_EQ(result.exitCode, 0) << c.line << "\n" << result.err;
        EXPECT_NE(result.out.find("BUFFER<" + std::string(c.buffer) + ">"), std::string::npos)
            << c.line << "\n"
            << result.out;
        for (const char* item : c.listed)
            EXPECT_NE(result.out.find(item), std::string::npos) << c.line << ": " << item;
    }
    // Outside a render, its options are not offered.
    const auto check = RunCli({"60", "/usr/bin/zsh", "-f", kHarness + "/complete.zsh", kShare,
                               dir.Path().string(), "tessmark check --"},
                              "", "", kTimeout);
    EXPECT_EQ(check.out.find("--format"), std::string::npos) << check.out;
}

TEST_F(CliCompletion, Fish) {
    if (!Installed("/usr/bin/fish"))
        GTEST_SKIP() << "fish not found at /usr/bin/fish (Debian's fish package)";
    struct Case {
        const char* line;
        const char* out; // fish's candidates, a tab before a description
    };
    const Case cases[] = {
        {"tessmark ", "blob\twrite one source-data blob, one record per FILE\n"
                      "check\ttell whether each FILE is tagged text\n"
                      "merge\tresolve a TEMPLATE once per record of a RECORDS file\n"
                      "render\tresolve the mark-up of each FILE and print the output\n"},
        {"tessmark render --fo", "--format\tthe output format\n"},
        {"tessmark render --color a", "always\twhen --format ansi colours\n"
                                      "auto\twhen --format ansi colours\n"},
        {"tessmark check --c", ""},
        {"tessmark render --data customer=data/cu", "customer=data/customer.xml\n"},
        {"tessmark render --data customer=da", "customer=data/\n"},
        {"tessmark render --data=customer=data/cu", "--data=customer=data/customer.xml\n"},
        {"tessmark render --data o=a.xml,data/cu", "o=a.xml,data/customer.xml\n"},
        {"tessmark render --blob b=data/s", "b=data/sub/\n"},
        {"tessmark render --data customer", ""},
        {"tessmark check a", "a.xml\n"},
    };
    for (const Case& c : cases) {
        const auto result =
            RunCli({"60", "/usr/bin/fish", "--no-config", "-c",
                    "source $argv[1]; and complete -C $argv[2]", kShare + "/tessmark.fish", c.line},
                   "", dir.Path().string(), kTimeout);
        EXPECT_EQ(result.exitCode, 0) << c.line << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.line;
    }
}

} // namespace
