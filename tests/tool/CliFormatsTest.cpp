// The styled output formats (ansi, html), --color and NO_COLOR, and -o FILE,
// against the stand-in module, whose styles are fixed.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using clitest::ReadFile;
using clitest::RunCli;
using clitest::TempDir;

// Standard input for the real module: runs in three styles and a null style.
const std::string kStyled = "<body style=\"Body\">plain <x style=\"Strong\"/>"
                            "<p style=\"Head\"/>&lt;a &amp; b&gt; \"q\"<body/>after</body>";

TEST(CliFormats, AnsiGivesEachStyleItsOwnLookAndALegend) {
    const auto result = RunCli({"render", "--format", "ansi", "--color=always"}, kStyled);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\x1B[31mplain \x1B[0m\x1B[32m<x style=\"Strong\"/>\x1B[0m\n"
                          "\x1B[31m<a & b> \"q\"\x1B[0m\x1B[31mafter\x1B[0m\n");
    EXPECT_EQ(result.err, "tessmark: styles:\n  \x1B[31mBody\x1B[0m\n  \x1B[32mStrong\x1B[0m\n"
                          "  \x1B[33mHead\x1B[0m\n");
}

TEST(CliFormats, AnsiIsPlainTextUnlessColourIsWanted) {
    const std::string plain = RunCli({"render"}, kStyled).out;
    ASSERT_FALSE(plain.empty());
    // Standard output is a file here, so auto means no colour.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "--format", "ansi"},
          std::vector<std::string>{"render", "--format", "ansi", "--color", "auto"},
          std::vector<std::string>{"render", "--format", "ansi", "--color=never"}}) {
        const auto result = RunCli(args, kStyled);
        EXPECT_EQ(result.out, plain);
        EXPECT_EQ(result.err, "");
    }
    ::setenv("NO_COLOR", "1", 1); // the child inherits it
    const auto noColor = RunCli({"render", "--format", "ansi", "--color=auto"}, kStyled);
    const auto always = RunCli({"render", "--format", "ansi", "--color=always"}, kStyled);
    ::unsetenv("NO_COLOR");
    EXPECT_EQ(noColor.out, plain);
    EXPECT_NE(always.out, plain) << "--color=always wins over NO_COLOR";
}

TEST(CliFormats, HtmlIsOnePageWithABlockPerParagraphAndAClassPerStyle) {
    const auto result = RunCli({"render", "--format", "html"}, kStyled);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& page = result.out;
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_NE(page.find("<title>tessmark</title>"), std::string::npos);
    EXPECT_NE(page.find("<main>\n<p><span class=\"s0\" title=\"Body\">plain </span>"
                        "<span class=\"s1\" title=\"Strong\">&lt;x style=&quot;Strong&quot;/&gt;"
                        "</span></p>\n"
                        "<p class=\"s2\" title=\"Head\"><span class=\"s0\" title=\"Body\">&lt;a "
                        "&amp; b&gt; &quot;q&quot;</span><span class=\"s0\" title=\"Body\">after"
                        "</span></p>\n</main>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(".s2 {"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos) << "self-contained, nothing to run";
    EXPECT_EQ(page.find("class=\"captions\""), std::string::npos);

    const auto captions =
        RunCli({"render", "--format", "html", "--caption"}, "<body><docname/></body>");
    EXPECT_NE(captions.out.find("<body class=\"captions\">"), std::string::npos);
    EXPECT_NE(captions.out.find("Caption mode"), std::string::npos);
}

TEST(CliFormats, OutputFileIsWrittenWholeOrNotAtAll) {
    TempDir dir;
    const fs::path out = dir.Path() / "out.txt";
    const auto first = RunCli({"render", "-o", out.string()}, "<body>one</body>");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(ReadFile(out), "one\n");
    struct stat status {};
    ASSERT_EQ(::stat(out.c_str(), &status), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask) << "as a plain create would make it";

    // A render that fails leaves the earlier file as it was, and no stray file.
    const auto failed = RunCli({"render", "--output", out.string()}, "<body>open");
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(ReadFile(out), "one\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);

    const auto unwritable = RunCli({"render", "-o", "/nonexistent/out.txt"}, "<body>x</body>");
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_NE(unwritable.err.find("cannot write the output: cannot create a file beside "
                                  "'/nonexistent/out.txt': No such file or directory"),
              std::string::npos)
        << unwritable.err;
    EXPECT_EQ(RunCli({"render", "-o", "-"}, "<body>x</body>").out, "x\n")
        << "'-' is standard output";
}

TEST(CliFormats, OutputFileIsLeftAsItWasWhenTheResolutionFailsAfterOutputBegan) {
    // Nested unknown elements each write their whole subtree: about 17 million
    // units, past the module's bound, after its first runs were written.
    std::string pastTheBound;
    for (int i = 0; i < 100; ++i)
        pastTheBound += "<u>";
    pastTheBound.append(170000, 'w');
    for (int i = 0; i < 100; ++i)
        pastTheBound += "</u>";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string input;
        std::string error;
    };
    const Case cases[] = {
        {"the module's output bound",
         {},
         pastTheBound,
         "tessmark: resolution failed: 0x8007000E\n"},
        {"a module that fails after a run",
         {"--module", FAKE_MODULE},
         "fail",
         "tessmark: resolution failed: 0x80004005\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path out = dir.Path() / "out.txt";
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"render", "-o", out.string()});
        ASSERT_EQ(RunCli(args, "<body>kept</body>").exitCode, 0);
        const std::string before = ReadFile(out);
        ASSERT_NE(before.find("kept"), std::string::npos) << before;

        const auto failed = RunCli(args, c.input);
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(failed.out, "");
        EXPECT_EQ(failed.err, c.error);
        EXPECT_EQ(ReadFile(out), before);
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
            ++files;
        EXPECT_EQ(files, 1u) << "no stray file";
    }
}

} // namespace
