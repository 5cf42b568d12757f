// tessmark with the real module: rendering and checking small mark-ups, and
// the bundled example letter.
#include "CliRunner.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using clitest::RunCli;
using clitest::TempDir;

const std::string kExamples = std::string(TESSMARK_SOURCE_DIR) + "/examples";

// Each test gets its own folder, so names such as in.xml can be used again without one test seeing
// another's files.
class CliRender : public ::testing::Test {
protected:
    std::string Data(const std::string& name, const std::string& xml) {
        return dir.Write(name, xml);
    }

    TempDir dir;
};

// Each case runs render on one small mark-up and compares the whole output, so a stray or missing
// line feed fails it too.
TEST_F(CliRender, RendersMarkupAsTextAndJson) {
    const std::string o1 = Data("o1.xml", "<order><id>7</id></order>");
    const std::string o2 = Data("o2.xml", "<shipment><tracking>HL-1</tracking></shipment>");
    // The blob holds two documents in one stream. Its tracking code is HL-2 where the separate
    // files have HL-1, so the output tells which source was read.
    const std::string blob =
        dir.Write("orders.blob", tessmark::BuildBlob({"<order><id>7</id></order>",
                                                      "<shipment><tracking>HL-2</tracking>"
                                                      "</shipment>"}));
    // The path selects from a shipment, which only the second document of the stream has. With the
    // first document alone, or with no data, the alt text none appears instead.
    const std::string lookup =
        R"(<body><intstgxml stream="orders" select="/shipment/tracking" alt="none"/></body>)";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string markup;
        std::string out;
    };
    // In text output, breaks before the first text vanish and later ones each give a line feed:
    // two breaks between Hello and World leave one blank line, and a break at the very end adds no
    // further line. JSON keeps the calls as they came. A docname without a document path shows its
    // own mark-up.
    const Case cases[] = {
        {"runs and paragraph breaks",
         {},
         R"(<?xml version="1.0"?><body style="Letter">Hello<p style="H"/>World</body>)",
         "Hello\nWorld\n"},
        {"no blank line before the first text",
         {},
         R"(<body><p style="H"/><p/>Hello<p/><p/>World<p/></body>)",
         "Hello\n\nWorld\n"},
        {"json keeps every call, the breaks before any text too",
         {"--format", "json"},
         R"(<body><p style="H"/>Hi</body>)",
         "[\n"
         R"({"call":"begin"},)"
         "\n"
         R"({"call":"paragraph","style":"H"},)"
         "\n"
         R"({"call":"text","text":"Hi","style":null})"
         "\n"
         "]\n"},
        {"json with styles",
         {"--format", "json"},
         R"(<body style="Letter">Hello<p style="H"/>W&amp;"</body>)",
         "[\n"
         R"({"call":"begin"},)"
         "\n"
         R"({"call":"text","text":"Hello","style":"Letter"},)"
         "\n"
         R"({"call":"paragraph","style":"H"},)"
         "\n"
         R"({"call":"text","text":"W&\"","style":"Letter"})"
         "\n"
         "]\n"},
        {"captions",
         {"--caption"},
         R"(<body><docname/>, <currtime/>, <intstgxml stream="s" select="/a/@b"/></body>)",
         "Document Name, Current Time, a\\b\n"},
        {"Windows document path split at the last backslash",
         {"--doc", "C:\\Letters\\welcome.doc"},
         "<body><docname/>|<docpath/></body>",
         "welcome.doc|C:\\Letters\n"},
        {"Linux document path split at the last slash",
         {"--doc", "/home/a/letters/welcome.doc"},
         "<body><docname/>|<docpath/></body>",
         "welcome.doc|/home/a/letters\n"},
        {"no document path", {}, "<body><docname/></body>", "<docname/>\n"},
        {"a stream of two documents", {"--data", "orders=" + o1 + "," + o2}, lookup, "HL-1\n"},
        {"the first document only", {"--data", "orders=" + o1}, lookup, "none\n"},
        {"a blob file", {"--blob", "orders=" + blob}, lookup, "HL-2\n"},
        {"a stream without data", {}, lookup, "none\n"},
    };
    for (const Case& c : cases) {
        auto args = std::vector<std::string>{"render"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // The same file is overwritten for each case; the data files made above have other names
        // and stay as they are.
        args.push_back(dir.Write("in.xml", c.markup));
        const auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
    }
}

// A single hyphen in place of a file name stands for standard input.
TEST_F(CliRender, ReadsStandardInput) {
    const auto result = RunCli({"render", "-"}, "<body>from stdin</body>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "from stdin\n");
}

// `text` (ASCII and Latin-1 only) as UTF-16 bytes in either order.
std::string Utf16(const std::string& text, bool bigEndian) {
    std::string out;
    for (const char c : text) {
        // The zero byte is built with a count, since a string made from the literal "\0" would be
        // empty. A Latin-1 byte equals its code point, so E9 becomes 00 E9 in big-endian order and
        // E9 00 in little-endian.
        out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}

// The same word goes in under ten encodings or markings and has to come out as the same UTF-8
// bytes, without a warning.
TEST_F(CliRender, InputIsDecodedAsItsMarkOrDeclarationSays) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The last letter of the word is C3 A9 in UTF-8 and the single byte E9 in both ISO-8859-1 and
    // windows-1252.
    const std::string body = "<body>caf\xC3\xA9</body>";
    const std::string latin1 = "<body>caf\xE9</body>";
    // The marks are put in front as raw bytes, outside Utf16. Without a mark, the opening angle
    // bracket gives the order away: 3C 00 is little-endian, 00 3C big-endian.
    const Case cases[] = {
        {"UTF-8", body},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + body},
        {"UTF-16LE with a byte-order mark", "\xFF\xFE" + Utf16(latin1, false)},
        {"UTF-16BE with a byte-order mark", "\xFE\xFF" + Utf16(latin1, true)},
        {"UTF-16LE without a mark, told by its first characters", Utf16(latin1, false)},
        {"UTF-16BE without a mark", Utf16(latin1, true)},
        {"UTF-16 with a declaration",
         Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + latin1, false)},
        {"declared ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + latin1},
        {"declared windows-1252, single quotes",
         "<?xml version='1.0' encoding='windows-1252'?>" + latin1},
        {"declared UTF-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body},
    };
    for (const Case& c : cases) {
        const auto result = RunCli({"render", "-"}, c.bytes);
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.out, "caf\xC3\xA9\n") << c.name;
        // Input that had to be repaired would render as well, but with a warning, so the empty
        // error output is what tells the two apart.
        EXPECT_EQ(result.err, "") << c.name;
    }
}

TEST_F(CliRender, RepairedInputRendersWithAWarning) {
    // In the last case the offset counts bytes from 0: six for the body tag, three for caf and two
    // for the accented letter put the bad byte at 11.
    const std::pair<std::string, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?><body>caf\xC3\xA9</body>",
         "tessmark: warning: standard input: declares the encoding 'UTF-16' but is written in a "
         "one-byte encoding; read as UTF-8\n"},
        // Encoding names match in any case.
        {"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><body>caf\xC3\xA9</body>",
         "tessmark: warning: standard input: declares the encoding 'UTF-16LE' but is written in "
         "a one-byte encoding; read as UTF-8\n"},
        {"<?xml version=\"1.0\" encoding=\"utf-16be\"?><body>caf\xC3\xA9</body>",
         "tessmark: warning: standard input: declares the encoding 'utf-16be' but is written in "
         "a one-byte encoding; read as UTF-8\n"},
        {"<body>caf\xC3\xA9\xFF</body>",
         "tessmark: warning: standard input: invalid UTF-8 at byte offset 11 (and wherever else "
         "it occurs) was replaced by U+FFFD\n"},
    };
    for (const auto& [bytes, warning] : cases) {
        const auto result = RunCli({"render", "-"}, bytes);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // Only the beginning is compared, because the last case has a replacement character after
        // the word.
        EXPECT_EQ(result.out.rfind("caf\xC3\xA9", 0), 0u) << result.out;
        EXPECT_EQ(result.err, warning);
        // With --strict, what was a warning makes the run fail.
        EXPECT_EQ(RunCli({"--strict", "render", "-"}, bytes).exitCode, 1);
    }
}

// Guards against an output buffer sized from the input: at two bytes of UTF-16 for each input
// byte, the 100 bytes would get 200, but they need 800.
TEST_F(CliRender, AnEncodingWhoseTextOutgrowsItsBytesIsDecodedWhole) {
    // TSCII byte 0x82 is four characters, U+0BB8 U+0BCD U+0BB0 U+0BC0:
    // eight bytes of UTF-16 for one.
    const std::string sri = "\xE0\xAE\xB8\xE0\xAF\x8D\xE0\xAE\xB0\xE0\xAF\x80";
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += sri;
    const auto result = RunCli({"render", "-"}, "<?xml version=\"1.0\" encoding=\"tscii\"?><body>" +
                                                    std::string(100, '\x82') + "</body>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, expected + "\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(CliRender, AnEncodingThatCannotBeReadIsAnError) {
    // The declaration of the second case is 41 bytes long and the body tag 6, so the bad byte is
    // at offset 47. The third case ends with D800, the first half of a surrogate pair; its length
    // is given explicitly because the zero bytes would otherwise end the string.
    const std::pair<std::string, const char*> cases[] = {
        {"<?xml version=\"1.0\" encoding=\"no-such-code\"?><body/>",
         "standard input: declares the encoding 'no-such-code', which this system cannot convert"},
        {"<?xml version=\"1.0\" encoding=\"US-ASCII\"?><body>\xE9</body>",
         "standard input: byte offset 47 is not valid US-ASCII"},
        {std::string("\xFF\xFE<\0a\0\0\xD8", 8), "standard input: ends inside a character"},
    };
    for (const auto& [bytes, message] : cases) {
        const auto result = RunCli({"render", "-"}, bytes);
        EXPECT_EQ(result.exitCode, 1) << message;
        // A decoding error stops the run before anything is rendered, unlike the repaired input
        // above.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    }
}

// The parser's own message comes first, with the input's name, line and column, and the tool's
// summary follows.
TEST_F(CliRender, MarkupThatIsNotWellFormedRendersNothingAndSaysWhere) {
    const auto result = RunCli({"render"}, "<body>\n  <p>open</body>");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The column is the one after the closing tag that does not match: two spaces, three
    // characters of p tag, four of text and seven of closing tag make 16, so 17.
    EXPECT_EQ(result.err, "<stdin>:2:17: Opening and ending tag mismatch: p line 2 and body\n"
                          "tessmark: the mark-up is not well-formed XML; nothing was rendered\n");
    TempDir dir;
    const std::string file = dir.Write("bad.xml", "<body>&nope;</body>");
    const auto named = RunCli({"render", file});
    // The body tag and the entity reference are six characters each, so the parser stands at
    // column 13. Only the start is compared, as more lines follow.
    EXPECT_EQ(named.err.rfind(file + ":1:13: Entity 'nope' not defined\n", 0), 0u) << named.err;
}

// The parser accepts 256 open elements. The 257th start tag ends after 257 x 3 = 771 characters,
// which gives column 772.
TEST_F(CliRender, NestingPastTheParsersDepthIsReportedWithItsPlace) {
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    const auto result = RunCli({"render"}, deep);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("<stdin>:1:772: Excessive depth in document: 256", 0), 0u)
        << result.err;
}

// A relative --doc is taken from the current folder, so that docname and
// docpath both have something to show.
TEST_F(CliRender, ARelativeDocumentPathIsTakenFromTheCurrentFolder) {
    const std::string in = Data("in.xml", "<body><docname/>|<docpath/></body>");
    // The path is made canonical because a process is told its current folder with symbolic links
    // resolved; a temporary folder reached through a link would otherwise not match the output.
    const std::string folder = std::filesystem::canonical(dir.Path()).string();
    // The leading dot and slashes must leave no trace in the folder that docpath shows.
    for (const char* doc : {"letter.xml", "./letter.xml", ".//letter.xml"}) {
        const auto result = RunCli({"render", "--doc", doc, in}, "", folder);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "letter.xml|" + folder + "\n") << doc;
    }
    const auto below = RunCli({"render", "--doc", "letters/a.xml", in}, "", folder);
    EXPECT_EQ(below.out, "a.xml|" + folder + "/letters\n");
    const auto absolute = RunCli({"render", "--doc", "/srv/a.xml", in}, "", folder);
    EXPECT_EQ(absolute.out, "a.xml|/srv\n");
    // A drive letter makes the path absolute on Linux too, so the current folder is not put in
    // front of it.
    const auto windows = RunCli({"render", "--doc", "D:/Letters/a.doc", in}, "", folder);
    EXPECT_EQ(windows.out, "a.doc|D:/Letters\n");
}

// Several inputs render in turn, each under a heading as head(1) writes it;
// one that fails does not stop the others, and makes the exit status 1.
TEST_F(CliRender, SeveralFilesRenderInTurnUnderHeadings) {
    const std::string a = Data("a.xml", "<body>one<p/>two</body>");
    const std::string b = Data("b.xml", "<body><p/>three</body>");
    const auto both = RunCli({"render", a, b});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    // A blank line separates the two parts. The second input starts with a paragraph break, which
    // is dropped because the text output starts afresh for each input.
    EXPECT_EQ(both.out, "==> " + a + " <==\none\ntwo\n\n==> " + b + " <==\nthree\n");

    const std::string missing = (dir.Path() / "none.xml").string();
    const std::string bad = Data("bad.xml", "<body>");
    // Covers a good file, a missing one, one that does not parse and standard input in a single
    // run, to show that the last is still reached.
    const auto some = RunCli({"render", a, missing, bad, "-"}, "<body>four</body>");
    EXPECT_EQ(some.exitCode, 1);
    // What the module wrote is shown, as for one input: nothing for mark-up
    // that does not parse.
    EXPECT_EQ(some.out, "==> " + a + " <==\none\ntwo\n\n==> " + bad +
                            " <==\n\n==> standard input <==\nfour\n");
    EXPECT_NE(some.err.find(missing), std::string::npos) << some.err;
    // The body tag is six characters and the input ends there, so the error is at column 7.
    EXPECT_NE(some.err.find(bad + ":1:7: "), std::string::npos) << some.err;

    // An output file is written only when every input rendered.
    const std::string page = (dir.Path() / "page.html").string();
    // The first input renders, but the second fails, so not even the first one's page may be left
    // behind.
    EXPECT_EQ(RunCli({"render", "--format", "html", "-o", page, a, bad}).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(page));
    ASSERT_EQ(RunCli({"render", "--format", "html", "-o", page, a, b}).exitCode, 0);
    const std::string html = clitest::ReadFile(page);
    // In HTML each source gets its heading inside the one main element, instead of the arrows used
    // for text.
    EXPECT_NE(html.find("<main>\n<h2 class=\"source\">" + a +
                        "</h2>\n<p><span>one</span></p>\n"
                        "<p><span>two</span></p>\n<h2 class=\"source\">" +
                        b +
                        "</h2>\n"
                        "<p><span>three</span></p>\n</main>"),
              std::string::npos)
        << html;
}

// Past the module's output limit the resolution fails with E_OUTOFMEMORY,
// and the message says what that means here; the text is still tagged text.
TEST_F(CliRender, OutputPastTheLimitIsNamedAsSuch) {
    // Each unknown element writes its whole subtree, so the output grows
    // with the depth times the text: 200 x 100,000 characters.
    std::string markup = "<?xml version=\"1.0\"?><body>";
    // Two hundred levels stay below the parser's limit of 256, so the mark-up parses and it is the
    // output that grows too large: 20,000,000 characters against the 16,777,216 allowed.
    for (int i = 0; i < 200; ++i)
        markup += "<a>";
    markup += std::string(100000, 'x');
    for (int i = 0; i < 200; ++i)
        markup += "</a>";
    markup += "</body>";
    const std::string in = Data("big.xml", markup);
    const auto result = RunCli({"render", "-o", (dir.Path() / "out.txt").string(), in});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "tessmark: resolution failed: E_OUTOFMEMORY (0x8007000E): the output "
                          "passed the limit of 16,777,216 characters (a paragraph break counts as "
                          "one), or memory ran out\n");
    // The check succeeds on the same file, since it does not have to produce the text.
    const auto check = RunCli({"check", in});
    EXPECT_EQ(check.exitCode, 0) << check.err;
    EXPECT_EQ(check.out, "tagged text\n");
}

// The exit code is the highest of the single results: 0 for tagged, 1 for not tagged, 2 for a file
// that cannot be read.
TEST(CliCheck, SeveralFilesAreCheckedInTurnAndTheWorstDecides) {
    TempDir dir;
    const std::string tagged = dir.Write("t.xml", "<?xml version=\"1.0\"?><body/>");
    const std::string plain = dir.Write("p.txt", "plain");
    const std::string missing = (dir.Path() / "none.xml").string();
    struct Case {
        std::vector<std::string> files;
        int exitCode;
        std::string out;
    };
    // In the last case the missing file comes first, so its 2 has to survive the 1 and the 0 that
    // follow. It has no heading, and the output starts with the next file without a blank line.
    const Case cases[] = {
        {{tagged, tagged},
         0,
         "==> " + tagged + " <==\ntagged text\n\n==> " + tagged + " <==\ntagged text\n"},
        {{tagged, plain},
         1,
         "==> " + tagged + " <==\ntagged text\n\n==> " + plain + " <==\nnot tagged text\n"},
        {{missing, plain, tagged},
         2,
         "==> " + plain + " <==\nnot tagged text\n\n==> " + tagged + " <==\ntagged text\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
}

TEST(CliCheck, TellsTaggedTextFromText) {
    struct Case {
        const char* text;
        int exitCode;
        const char* out;
    };
    // Tagged text needs both an XML declaration, with or without a byte-order mark before it, and
    // a body that is well formed. A body without the declaration fails although it is good XML,
    // and so does a declaration before an unclosed body.
    const Case cases[] = {
        {R"(<?xml version="1.0"?><body/>)", 0, "tagged text\n"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?><body/>", 0, "tagged text\n"},
        {"<body/>", 1, "not tagged text\n"},
        {R"(<?xml version="1.0"?><body>)", 1, "not tagged text\n"},
        {"Dear customer", 1, "not tagged text\n"},
    };
    for (const Case& c : cases) {
        const auto result = RunCli({"check"}, c.text);
        EXPECT_EQ(result.exitCode, c.exitCode) << c.text << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.text;
    }
}

// One line of --format json output, taken apart.
struct JsonCall {
    std::string call;
    // Empty when the line has no such member or has null for it, which is not the same as an empty
    // string.
    std::optional<std::string> text;
    std::optional<std::string> style;
};

// Takes a JSON value with its quotes and returns the text inside. Both null and an absent value
// give nullopt, but a pair of quotes with nothing between them gives an empty string.
std::optional<std::string> Unquote(const std::string& json) {
    if (json == "null" || json.empty())
        return std::nullopt;
    std::string out;
    // The bounds leave out the outer quotes. For the six characters "W&\"" the index runs from 1
    // to 4: W and & are copied, and the backslash at 3 makes the quote at 4 be taken as text.
    for (std::size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] != '\\') {
            out += json[i];
            continue;
        }
        const char escaped = json[++i];
        // An escaped quote or backslash stands for itself.
        out += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
    }
    return out;
}

// Relies on the JSON writer putting one call on each line between the brackets. A line of another
// form is recorded as a test failure and skipped, so that the remaining calls are still returned.
std::vector<JsonCall> ParseCalls(const std::string& json) {
    // Group 1 is the call's name, 3 the text value and 5 the style value; 2 and 4 wrap the
    // optional members. The raw string needs its own delimiter because the pattern contains a
    // parenthesis followed by a quote.
    static const std::regex line(
        R"re(^\{"call":"(begin|text|paragraph)"(,"text":(null|"(?:[^"\\]|\\.)*"))?(,"style":(null|"(?:[^"\\]|\\.)*"))?\},?$)re");
    std::vector<JsonCall> calls;
    std::istringstream lines(json);
    std::string text;
    std::getline(lines, text);
    EXPECT_EQ(text, "[");
    while (std::getline(lines, text) && text != "]") {
        std::smatch match;
        if (!std::regex_match(text, match, line)) {
            ADD_FAILURE() << "not a call object: " << text;
            continue;
        }
        // A group that did not take part in the match converts to an empty string, which Unquote
        // turns into nullopt.
        calls.push_back({match[1], Unquote(match[3]), Unquote(match[5])});
    }
    return calls;
}

// Compares the letter call by call, so that a text split differently or given another style is
// noticed even where the plain text would look the same.
TEST(CliExampleLetter, RendersEveryElementOfTheVocabulary) {
    const auto result =
        RunCli({"render", "--format", "json", "--doc", "C:\\Letters\\welcome.doc", "--data",
                "customer=" + kExamples + "/data/customer.xml", "--data",
                "orders=" + kExamples + "/data/orders-1.xml," + kExamples + "/data/orders-2.xml",
                kExamples + "/letter.xml"});
    // Without a successful run there is no list worth comparing, so the test stops here.
    ASSERT_EQ(result.exitCode, 0) << result.err;

    // Rows are recognised by this pointer, not by the characters, so the marker must be used by
    // its name in the table.
    constexpr const char* kAnyTime = "\x01"; // a time value: varies, so only checked loosely
    // A null style means that the call must have none. A null text is simply not compared.
    struct Expected {
        const char* call;
        const char* text;
        const char* style;
    };
    const Expected expected[] = {
        {"begin", nullptr, nullptr},
        {"paragraph", nullptr, "Heading"},
        {"text", "Harbour Lane Books", "Letter"},
        {"paragraph", nullptr, "Small"},
        {"text", "Letter ", "Letter"},
        {"text", "welcome.doc", "Letter"},
        {"text", " in ", "Letter"},
        {"text", "C:\\Letters", "Letter"},
        {"text", ", printed ", "Letter"},
        {"text", kAnyTime, "Letter"},
        {"text", " (", "Letter"},
        {"text", kAnyTime, "Time"},
        {"text", ")", "Letter"},
        {"paragraph", nullptr, "Small"},
        {"text", "Created: ", "Letter"}, // no such file: datecreated writes nothing
        {"text", "; last saved: ", "Letter"},
        {"paragraph", nullptr, "Letter"},
        {"text", "Dear ", "Letter"},
        {"text", "Mira Castellan", "Letter"},
        {"text", ",", "Letter"},
        {"paragraph", nullptr, "Letter"},
        {"text", "thank you for order ", "Letter"},
        {"text", "A-1001", "Strong"},
        {"text", " (", "Letter"},
        {"text", "The Sea Road", "Title"},
        {"text", "), placed on ", "Letter"},
        {"text", "2024-03-18", "Letter"},
        {"text", ". It left us with tracking code ", "Letter"},
        {"text", "HL-7731-GB", "Letter"}, // from the stream's second document
        {"text", ".", "Letter"},
        {"paragraph", nullptr, "Letter"},
        {"text", "Your customer number is ", "Letter"},
        {"text", "C-0042", "Letter"},
        {"text", ". We will write to ", "Letter"},
        {"text", "mira.castellan@example.org", "Letter"},
        {"text", " and ring ", "Letter"},
        {"text", "the number on your order", "Letter"}, // alt
        {"text", ". Fax:", "Letter"},
        {"text", " ", "Letter"}, // empty alt
        {"text", "(none on file)", "Letter"},
        {"paragraph", nullptr, "Letter"},
        {"text", "Prices include VAT & delivery <within the UK>.", "Letter"},
        {"paragraph", nullptr, "Letter"},
        {"text", "We are ", "Letter"},
        {"text", "<em>really</em>", "Letter"}, // unrecognised: its mark-up, then its content
        {"text", "really", "Letter"},
        {"text", " glad to have you with us.", "Letter"},
        {"paragraph", nullptr, "Closing"},
        {"text", "Yours, the Harbour Lane team", "Closing"},
    };
    const std::vector<JsonCall> calls = ParseCalls(result.out);
    // The loop below indexes both lists with one counter, so a difference in length has to end the
    // test first.
    ASSERT_EQ(calls.size(), std::size(expected)) << result.out;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(calls[i].call, e.call) << "call " << i;
        EXPECT_EQ(calls[i].style, e.style ? std::optional<std::string>(e.style) : std::nullopt)
            << "call " << i;
        // A pointer comparison, which picks out the two time rows. Their text must exist and
        // contain at least one digit, whatever the clock and the format are.
        if (e.text == kAnyTime) {
            ASSERT_TRUE(calls[i].text) << "call " << i;
            EXPECT_TRUE(std::regex_search(*calls[i].text, std::regex("[0-9]")))
                << "call " << i << ": " << *calls[i].text;
        } else if (e.text) {
            EXPECT_EQ(calls[i].text, std::optional<std::string>(e.text)) << "call " << i;
        }
    }
}

// The example has to pass the stricter test of check as well, which wants an XML declaration and
// not only mark-up that renders.
TEST(CliExampleLetter, CheckSaysItIsTaggedText) {
    const auto result = RunCli({"check", kExamples + "/letter.xml"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "tagged text\n");
}

} // namespace
