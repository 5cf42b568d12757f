// tessmark's command line: help, version and usage errors (no module is loaded).
#include "CliRunner.h"

#include <gtest/gtest.h>

namespace {

using clitest::RunCli;

TEST(CliArguments, HelpPrintsTheUsageOnStandardOutput) {
    for (const char* flag : {"--help", "-h"}) {
        const auto result = RunCli({flag});
        EXPECT_EQ(result.exitCode, 0) << flag;
        // rfind with position 0 can match only at the start, so this checks a prefix.
        EXPECT_EQ(result.out.rfind("Usage: tessmark", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("--format json"), std::string::npos);
        EXPECT_NE(result.out.find("last separator"), std::string::npos);
        EXPECT_NE(result.out.find("U+FFFD"), std::string::npos);
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(RunCli({"render", "--help"}).exitCode, 0) << "help after a command";
}

TEST(CliArguments, VersionIsTheProjectVersion) {
    const auto result = RunCli({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, std::string("tessmark ") + TESSMARK_VERSION_TEXT + "\n");
}

// Each row runs the tool once and expects status 2, the message and a pointer to --help on
// standard error, and nothing on standard output.
TEST(CliArguments, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The rows about standard input cover the places that can name "-": FILE arguments, --data
    // lists, --blob and --css. In one row "s=-" and "t=a.xml,-" clash although the markup comes
    // from m.xml. "--data s=-" alone also clashes, because render without a FILE is expected to
    // take its markup from standard input. In a --data value an empty part is an error on either
    // side of the equals sign: "=a.xml" has no stream, and "s=a.xml,,b.xml" has no file between
    // its commas.
    const Case cases[] = {
        {{}, "no command given"},
        {{"draw"}, "unknown command 'draw'"},
        {{"render", "--colour"}, "unknown option '--colour'"},
        {{"render", "--format", "xml"}, "--format must be text, ansi, json or html, not 'xml'"},
        {{"render", "--color=sometimes"}, "--color must be auto, always or never, not 'sometimes'"},
        {{"render", "-o", ""}, "--output: needs a path"},
        {{"render", "--format"}, "--format: 1 required TEXT missing"},
        {{"render", "--caption=yes"}, "caption was given a disallowed flag override"},
        {{"render", "--data", "customer"}, "--data expects STREAM=FILE[,FILE...]"},
        {{"render", "--data", "=a.xml"}, "--data expects STREAM=FILE[,FILE...]"},
        {{"render", "--data", "s=a.xml,,b.xml"}, "--data expects STREAM=FILE[,FILE...]"},
        {{"render", "--blob", "s="}, "--blob expects STREAM=FILE"},
        {{"render", "a.xml", "-", "-"}, "standard input ('-') can be read only once"},
        {{"render", "--css", "page.css", "a.xml"}, "--css is for --format html"},
        {{"render", "--format", "html", "--css", "-"},
         "standard input ('-') can be read only once"},
        {{"render", "--format", "html", "--css", ""}, "--css: needs a path"},
        {{"check", "--doc", "x"}, "option '--doc' belongs to render, not check"},
        {{"blob", "--caption", "a.xml"}, "option '--caption' belongs to render, not blob"},
        {{"blob"}, "blob needs at least one FILE"},
        {{"blob", "-", "-"}, "standard input ('-') can be read only once"},
        {{"render", "--data", "s=-"}, "standard input ('-') can be read only once"},
        {{"render", "--data", "s=-", "-"}, "standard input ('-') can be read only once"},
        {{"render", "--blob", "s=-", "--data", "t=a.xml,-", "m.xml"},
         "standard input ('-') can be read only once"},
        {{"--module"}, "--module: 1 required TEXT missing"},
        {{"--module", "", "render"}, "--module: needs a path"},
        {{"render", "--strict=no"}, "strict was given a disallowed flag override"},
        {{"check", "-", "a.xml", "-"}, "standard input ('-') can be read only once"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli(c.args);
        // The joined arguments identify the row in a failure, since all rows share these checks;
        // the row without arguments shows as an empty string.
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        EXPECT_EQ(result.exitCode, 2) << shown;
        // The message may have other text around it, but the "tessmark: " prefix must stand
        // directly before it.
        EXPECT_NE(result.err.find(std::string("tessmark: ") + c.message), std::string::npos)
            << shown << "\n"
            << result.err;
        EXPECT_NE(result.err.find("tessmark --help"), std::string::npos) << shown;
        EXPECT_EQ(result.out, "") << shown;
    }
}

TEST(CliArguments, DoubleDashEndsTheOptions) {
    clitest::TempDir dir;
    // The file has to exist under the option's own name: if the tool took --caption as an option,
    // "hello" would not reach the output checked below.
    dir.Write("--caption", "hello");
    // "--caption" after "--" is a file name, not the option.
    const auto result =
        RunCli({"--module", FAKE_MODULE, "render", "--format=json", "--", "--caption"}, "",
               dir.Path().string());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The match is on the exact JSON text, so a change in key order or spacing fails here even if
    // the data is equal.
    EXPECT_NE(result.out.find(R"({"call":"text","text":"hello","style":null})"), std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find(R"({"call":"paragraph","style":null})"), std::string::npos)
        << result.out;
}

} // namespace
