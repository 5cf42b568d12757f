// The styled output formats (ansi, html), --color and NO_COLOR, and -o FILE,
// against the stand-in module, whose styles are fixed.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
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
    // Colours go out in order of first appearance: Body red, Strong green, Head yellow. The nested
    // empty body splits Body's text into two runs, so the colour is closed and opened again before
    // after. The legend goes to standard error and leaves standard output to the render.
    const auto result = RunCli({"render", "--format", "ansi", "--color=always"}, kStyled);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out,
              "\x1B[31mplain \x1B[0m\x1B[32m<x style=\"Strong\"/>\x1B[0m\n"
              "\x1B[33m\xC2\xB6\x1B[0m \x1B[31m<a & b> \"q\"\x1B[0m\x1B[31mafter\x1B[0m\n");
    EXPECT_EQ(result.err, "tessmark: styles:\n  \x1B[31mBody\x1B[0m  red\n"
                          "  \x1B[32mStrong\x1B[0m  green\n"
                          "  \x1B[33mHead\x1B[0m  yellow, \xC2\xB6 paragraphs\n");
}

// The legend lists what shows and nothing else: a paragraph break before any
// text gives way to the next, one that ends the output opens no line, and an
// empty run shows nothing.
TEST(CliFormats, AnsiLegendListsOnlyTheStylesOnScreen) {
    // Head gets red, the first colour, although Gone comes before it in the mark-up: a style that
    // shows nothing uses up no colour. Hi has no style and stays uncoloured.
    const auto result = RunCli({"render", "--format", "ansi", "--color=always"},
                               "<body><p style=\"Gone\"/><p style=\"Head\"/>Hi<x style=\"Shown\"/>"
                               "<body style=\"Empty\"/><![CDATA[]]><body/>"
                               "<p style=\"Tail\"/></body>");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "\x1B[31m\xC2\xB6\x1B[0m Hi\x1B[32m<x style=\"Shown\"/>\x1B[0m\n");
    // Cuts off any warnings that follow the legend, so the comparison covers the legend alone.
    // When there are none, find returns npos and substr keeps the whole text.
    EXPECT_EQ(result.err.substr(0, result.err.find("tessmark: warning")),
              "tessmark: styles:\n  \x1B[31mHead\x1B[0m  red, \xC2\xB6 paragraphs\n"
              "  \x1B[32mShown\x1B[0m  green\n");
}

// Over several files a style keeps its look, and one legend covers them all.
TEST(CliFormats, AnsiLooksHoldAcrossFiles) {
    TempDir dir;
    const std::string a = dir.Write("a.xml", "<body style=\"A\">one</body>");
    // B comes first in this file, but A already holds red from the file before, so B gets green
    // and the later A turns red again.
    const std::string b = dir.Write("b.xml", "<body style=\"B\">two <x style=\"A\"/></body>");
    const auto result = RunCli({"render", "--format", "ansi", "--color=always", a, b});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "==> " + a + " <==\n\x1B[31mone\x1B[0m\n\n==> " + b +
                              " <==\n\x1B[32mtwo \x1B[0m\x1B[31m<x style=\"A\"/>\x1B[0m\n");
    EXPECT_EQ(result.err,
              "tessmark: styles:\n  \x1B[31mA\x1B[0m  red\n  \x1B[32mB\x1B[0m  green\n");
}

// On a terminal, --color=auto colours unless the terminal is a dumb one.
TEST(CliFormats, AutoColourFollowsTheTerminal) {
    TempDir dir;
    const std::string in = dir.Write("in.xml", kStyled);
    const char* term = std::getenv("TERM");
    // A copy is needed because the setenv calls below may invalidate the pointer that getenv
    // returned. The null case is kept apart so that an unset TERM is unset again afterwards.
    const std::string saved = term ? term : "";
    ::setenv("TERM", "xterm-256color", 1); // the child inherits it
    const auto colourful = clitest::RunOnTerminal({"render", "--format", "ansi", in});
    ::setenv("TERM", "dumb", 1);
    const auto dumb = clitest::RunOnTerminal({"render", "--format", "ansi", in});
    // TERM is put back before the checks, so the results, already captured, are judged with the
    // environment as later tests expect it.
    if (term)
        ::setenv("TERM", saved.c_str(), 1);
    else
        ::unsetenv("TERM");
    EXPECT_EQ(colourful.exitCode, 0) << colourful.err;
    EXPECT_NE(colourful.out.find("\x1B[31mplain "), std::string::npos) << colourful.out;
    EXPECT_EQ(dumb.exitCode, 0) << dumb.err;
    // The line ends are CR LF because the terminal itself turns each LF written to it into that
    // pair. A dumb terminal gets neither colours nor a legend.
    EXPECT_EQ(dumb.out, "plain <x style=\"Strong\"/>\r\n<a & b> \"q\"after\r\n");
    EXPECT_EQ(dumb.err, "");
}

TEST(CliFormats, AnsiIsPlainTextUnlessColourIsWanted) {
    const std::string plain = RunCli({"render"}, kStyled).out;
    // Were this text empty, the comparisons below would also hold for renders that print nothing.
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
    // Text from the mark-up is escaped, quotes included, and the two Body runs stay two spans. The
    // first block has no class because no paragraph break came before it.
    EXPECT_NE(page.find("<main>\n<p><span class=\"st-Body\" title=\"Body\">plain </span>"
                        "<span class=\"st-Strong\" title=\"Strong\">&lt;x style=&quot;Strong&quot;"
                        "/&gt;</span></p>\n"
                        "<p class=\"st-Head\" data-style=\"Head\" title=\"Head\">"
                        "<span class=\"st-Body\" title=\"Body\">&lt;a &amp; b&gt; &quot;q&quot;"
                        "</span><span class=\"st-Body\" title=\"Body\">after</span></p>\n</main>"),
              std::string::npos)
        << page;
    // The style with the most text reads as the page's text; the others stand out.
    EXPECT_NE(page.find(".st-Body { --mark: #8c959f; }\n"), std::string::npos) << page;
    // Body has 6 + 11 + 5 = 22 characters of text and Strong has 19, so Body counts as the page's
    // text and gets no colour rule for its spans. Changing kStyled can tip this balance and with
    // it these expectations.
    EXPECT_EQ(page.find("span.st-Body"), std::string::npos) << page;
    EXPECT_NE(page.find("span.st-Strong { color: "), std::string::npos) << page;
    EXPECT_NE(page.find(".st-Head { --mark: "), std::string::npos) << page;
    EXPECT_EQ(page.find("font-weight"), std::string::npos) << page;
    // The legend keeps the order of first appearance and tells how each style was used: Body and
    // Strong on runs, Head on paragraphs, with the paragraph sign before its name.
    EXPECT_NE(page.find("<section class=\"legend\">\n<h2>Styles</h2>\n<ul>\n"
                        "<li class=\"st-Body\"><span class=\"name st-Body\">Body</span> runs</li>\n"
                        "<li class=\"st-Strong\"><span class=\"name st-Strong\">Strong</span> runs"
                        "</li>\n<li class=\"st-Head\"><span class=\"mark\">\xC2\xB6</span> "
                        "<span class=\"name st-Head\">Head</span> paragraphs</li>\n"
                        "</ul>\n</section>\n</body>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find("<script"), std::string::npos) << "self-contained, nothing to run";
    EXPECT_EQ(page.find("class=\"captions\""), std::string::npos);

    const auto captions =
        RunCli({"render", "--format", "html", "--caption"}, "<body><docname/></body>");
    EXPECT_NE(captions.out.find("<body class=\"captions\">"), std::string::npos);
    EXPECT_NE(captions.out.find("Caption mode"), std::string::npos);
}

// A paragraph break before any text styles the first block: no empty block
// opens the page.
TEST(CliFormats, HtmlStartsWithTheFirstParagraphsBlock) {
    const auto result =
        RunCli({"render", "--format", "html"}, "<body><p style=\"Heading\"/>Title<p/>Text</body>");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Title and Text carry no style, so their spans have no class; the heading's style belongs to
    // the block around the first one.
    EXPECT_NE(result.out.find("<main>\n<p class=\"st-Heading\" data-style=\"Heading\" "
                              "title=\"Heading\"><span>Title</span></p>\n<p><span>Text</span></p>\n"
                              "</main>"),
              std::string::npos)
        << result.out;
}

// Style names are the host's text: whatever they hold, they stay inside
// their attribute, every class is a plain identifier, and two names that
// read alike as a class still get two classes.
TEST(CliFormats, HtmlStyleNamesCannotInjectAndKeepDistinctClasses) {
    const auto result =
        RunCli({"render", "--format", "html"},
               "<body><x style=\"&quot;&gt;&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;\"/>"
               "<y style=\"a b\"/><z style=\"a_b\"/><w style=\"a-b' onmouseover='x\"/>"
               "<p style=\"&lt;/p&gt;&lt;/main&gt;\"/>t</body>");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string& page = result.out;
    EXPECT_EQ(page.find("<script"), std::string::npos) << page;
    EXPECT_EQ(page.find("</style><"), std::string::npos) << page;
    EXPECT_EQ(page.find("' onmouseover"), std::string::npos) << page;
    EXPECT_EQ(page.find("</p></main>"), std::string::npos) << page;
    EXPECT_EQ(std::count(page.begin(), page.end() - 1, '\0'), 0);
    // One <style> element, one <main>, and the classes all plain.
    const auto count = [&](const std::string& what) {
        // Counts the places where the text occurs. The search goes on one character past each hit,
        // and npos ends it.
        std::size_t n = 0;
        for (std::size_t at = page.find(what); at != std::string::npos;
             at = page.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<style>"), 1u);
    EXPECT_EQ(count("</style>"), 1u);
    EXPECT_EQ(count("<main>"), 1u);
    EXPECT_EQ(count("</main>"), 1u);
    const std::regex classes("class=\"([^\"]*)\"");
    std::set<std::string> seen;
    // Group 1 is the attribute's value. It may hold several classes, as in name st-Body, so the
    // pattern allows a space beside letters, digits, underscore and hyphen.
    for (auto it = std::sregex_iterator(page.begin(), page.end(), classes);
         it != std::sregex_iterator(); ++it)
        for (const std::string& name : {(*it)[1].str()})
            EXPECT_TRUE(std::regex_match(name, std::regex("[A-Za-z0-9_ -]+"))) << name;
    // The space in a b becomes an underscore, which makes the class st-a_b. The style really named
    // a_b comes later, finds that class taken and gets the suffix -2. The title attribute keeps
    // each name as it was given.
    EXPECT_NE(page.find("class=\"st-a_b\" title=\"a b\""), std::string::npos) << page;
    EXPECT_NE(page.find("class=\"st-a_b-2\" title=\"a_b\""), std::string::npos) << page;
    EXPECT_NE(page.find("title=\"&quot;&gt;&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""),
              std::string::npos)
        << page;
}

// --css replaces the default stylesheet; what it holds cannot close <style>.
TEST(CliFormats, HtmlCssFileReplacesTheDefaultStylesheet) {
    TempDir dir;
    // The closing tag sits in a CSS comment, but an HTML parser ends the style element there all
    // the same. The page must therefore carry it with a backslash before the slash, as expected
    // below.
    const std::string css = dir.Write("page.css", "p { color: navy; }\n/* </style><script> */\n");
    const auto result = RunCli({"render", "--format", "html", "--css", css}, kStyled);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("<style>\np { color: navy; }\n/* <\\/style><script> */\n</style>"),
              std::string::npos)
        << result.out;
    // Georgia stands for the default stylesheet here: the check means something only as long as
    // the default rules name that font.
    EXPECT_EQ(result.out.find("Georgia"), std::string::npos) << "no default rules";
    EXPECT_NE(result.out.find("class=\"st-Body\""), std::string::npos);

    const auto missing = RunCli(
        {"render", "--format", "html", "--css", (dir.Path() / "none.css").string()}, kStyled);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("none.css"), std::string::npos) << missing.err;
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
    // umask can be read only by setting it, so it is set to 0 and put straight back. With a mask
    // of 022, for example, the file must have mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666u & ~mask) << "as a plain create would make it";

    // A render that fails leaves the earlier file as it was, and no stray file.
    const auto failed = RunCli({"render", "--output", out.string()}, "<body>open");
    // The body is never closed, so the render fails and the earlier content must survive.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(ReadFile(out), "one\n");
    // A temporary file left behind by the failed render would make this count 2.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(files, 1u);

    const auto unwritable = RunCli({"render", "-o", "/nonexistent/out.txt"}, "<body>x</body>");
    EXPECT_EQ(unwritable.exitCode, 1);
    // The output is first written to a new file in the target's own folder, so a missing folder
    // shows up when that file is created.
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
    // With 100 levels around 170,000 characters, each level writes the run again: 17,000,000
    // characters before the tags are counted, past the bound of 16,777,216. The input itself is
    // only 170,700 bytes long.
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
    // The two cases fail in different places, one at the real module's own bound and one by the
    // fake's return code, but both after output has begun. What was already rendered must then be
    // dropped and not put in place of the file.
    const Case cases[] = {
        {"the module's output bound",
         {},
         pastTheBound,
         "tessmark: resolution failed: E_OUTOFMEMORY (0x8007000E): the output passed the limit of "
         "16,777,216 characters (a paragraph break counts as one), or memory ran out\n"},
        {"a module that fails after a run",
         {"--module", FAKE_MODULE},
         "fail",
         "tessmark: resolution failed: E_FAIL (0x80004005): unspecified failure\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path out = dir.Path() / "out.txt";
        // A module option has to stand before the command, so the case's options go first and
        // render follows them.
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"render", "-o", out.string()});
        // The same arguments first render an input that works, so a file exists for the failing
        // run to spoil.
        ASSERT_EQ(RunCli(args, "<body>kept</body>").exitCode, 0);
        const std::string before = ReadFile(out);
        // The two modules write this input differently, so the test looks for kept and later
        // compares with the saved text instead of a fixed one.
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
