// Control and bidirectional control characters: shown as escapes in what goes
// to a terminal, kept as they are in what goes to a file or a pipe; names in
// messages quoted, with those characters escaped, wherever they go.
#include "CliProcess.h"
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using clitest::CliProcess;
using clitest::ProcessSetup;
using clitest::RunCli;
using clitest::Stream;
using clitest::TempDir;

// CR, DEL, C1 (CSI, OSC), bidi controls (RLO, LRI, RLM, ALM), and a tab,
// which stays, in one run of text.
const std::string kMarkup = "<body "
                            "style=\"Body\">a&#13;b&#x7F;c&#x9B;31md&#x9D;52;e&#x202E;f&#x2066;g&#"
                            "x200F;h&#x61C;i\tj</body>";
const std::string kRaw = "a\rb\x7F"
                         "c\xC2\x9B"
                         "31md\xC2\x9D"
                         "52;e\xE2\x80\xAE"
                         "f\xE2\x81\xA6"
                         "g\xE2\x80\x8F"
                         "h\xD8\x9C"
                         "i\tj";
const std::string kShown = "a\\rb\\x7fc\\x9b31md\\x9d52;e\\u202ef\\u2066g\\u200fh\\u061ci\tj";

// The terminal's CR LF as the line ends the program wrote.
std::string FromTerminal(std::string text) {
    return std::regex_replace(text, std::regex("\r\n"), "\n");
}

class CliTerminalText : public ::testing::Test {
protected:
    TempDir dir;
    std::string input = dir.Write("in.xml", kMarkup);
};

TEST_F(CliTerminalText, TextOnATerminalShowsControlsAsEscapes) {
    ProcessSetup onTerminal;
    onTerminal.out = Stream::Terminal;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", input},
          std::vector<std::string>{"render", "--format", "ansi", "--color=never", input}}) {
        CliProcess run(args, onTerminal);
        const auto result = run.Wait();
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(FromTerminal(result.out), kShown + "\n") << args[1];
    }
    // In colour, the escapes that the format writes stay; the text's do not.
    CliProcess coloured({"render", "--format", "ansi", "--color=always", input}, onTerminal);
    const auto result = coloured.Wait();
    EXPECT_EQ(FromTerminal(result.out), "\x1B[31m" + kShown + "\x1B[0m\n");
}

TEST_F(CliTerminalText, TheColourLegendOnATerminalShowsControlsInStyleNames) {
    const std::string styled = dir.Write("styled.xml", "<body style=\"B&#13;&#x9B;x\">t</body>");
    ProcessSetup onTerminal;
    onTerminal.out = Stream::Terminal;
    onTerminal.err = Stream::Terminal;
    CliProcess run({"render", "--format", "ansi", "--color=always", styled}, onTerminal);
    const std::string shown = FromTerminal(run.Wait().out);
    EXPECT_NE(shown.find("tessmark: styles:\n  \x1B[31mB\\r\\x9bx\x1B[0m  red"), std::string::npos)
        << shown;
}

TEST_F(CliTerminalText, TextToAFileOrAPipeKeepsThemAsTheyAre) {
    EXPECT_EQ(RunCli({"render", input}).out, kRaw + "\n");
    ProcessSetup toPipe;
    toPipe.out = Stream::Pipe;
    for (const char* format : {"text", "ansi"}) {
        CliProcess run({"render", "--format", format, input}, toPipe);
        EXPECT_EQ(run.Wait().out, kRaw + "\n") << format;
    }
}

TEST_F(CliTerminalText, NamesInMessagesAreQuotedWithTheirControlsEscaped) {
    struct Case {
        std::string name;
        std::string quoted;
    };
    const Case cases[] = {
        {"plain.xml", "'plain.xml'"},
        {"it's.xml", "'it'\\''s.xml'"},
        {"a\rb.xml", "'a'$'\\r''b.xml'"},
        {"\x1B]52;c;eA==\a.xml", "$'\\x1b'']52;c;eA=='$'\\a''.xml'"},
        {"new\nline\t.xml", "'new'$'\\n''line'$'\\t''.xml'"},
        {"\xE2\x80\xAEgpj.exe", "$'\\u202e''gpj.exe'"},
        {"latin1-\xE9.xml", "'latin1-'$'\\xe9''.xml'"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli({"render", c.name}, {}, dir.Path().string());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "tessmark: cannot open " + c.quoted + ": No such file or directory\n")
            << c.quoted;
    }
    const auto stream = RunCli({"render", "--data", "s\r=" + input, "-"}, "<body/>");
    EXPECT_NE(stream.err.find("stream 's'$'\\r'"), std::string::npos) << stream.err;
}

TEST_F(CliTerminalText, MessagesOnATerminalShowControlsAsEscapes) {
    // The loader's own message names the module without quotes.
    const std::vector<std::string> args{"render", "--module", "/nonexistent/x\r\xC2\x9B.so", input};
    ProcessSetup onTerminal;
    onTerminal.out = Stream::Terminal;
    onTerminal.err = Stream::Terminal;
    CliProcess run(args, onTerminal);
    const std::string shown = FromTerminal(run.Wait().out);
    EXPECT_NE(shown.find("/nonexistent/x\\r\\x9b.so: cannot open shared object file"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find('\r'), std::string::npos);

    const auto toFile = RunCli(args);
    EXPECT_NE(toFile.err.find("/nonexistent/x\r\xC2\x9B.so: cannot open"), std::string::npos)
        << "as it is in a file";
}

} // namespace
