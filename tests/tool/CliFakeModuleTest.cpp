// tessmark's own work, against a stand-in module with fixed behaviour
// (FakeModule.cpp): input reading, the provider, output formats, exit codes.
#include "CliRunner.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

namespace {

using clitest::RunCli;
using clitest::TempDir;

// Puts the module option ahead of the command, so WithFake({"render"}) yields --module, the fake's
// path, render. Callers append their options and files after that.
std::vector<std::string> WithFake(std::vector<std::string> args) {
    args.insert(args.begin(), {"--module", FAKE_MODULE});
    return args;
}

// Builds the JSON output expected from a render: one object per line, with a comma after each but
// the last. Two objects A and B give the lines [ then A, then B then ]. An empty list would give
// two lines, unlike the [] that a render without calls prints.
std::string Json(const std::vector<std::string>& objects) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < objects.size(); ++i)
        out += objects[i] + (i + 1 < objects.size() ? ",\n" : "\n");
    return out + "]\n";
}

// The call that opens the array in the JSON cases below, before any text or paragraph.
constexpr const char* kBegin = R"({"call":"begin"})";

TEST(CliFakeModule, RendersTextAndJson) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string markup;
        std::string out;
        std::string err = {};
    };
    // The fake hands the mark-up back as one text run and then a paragraph break, so these cases
    // show what the tool does to bytes on their way in and out. The break already ends the line,
    // which is why Hello gains one line end and not two.
    const Case cases[] = {
        {"text adds no second line end", {}, "Hello", "Hello\n"},
        {"json",
         {"--format", "json"},
         "Hello",
         Json({kBegin, R"({"call":"text","text":"Hello","style":null})",
               R"({"call":"paragraph","style":null})"})},
        {"caption is mode 1",
         {"--format=json", "--caption"},
         "Hi",
         Json({kBegin, R"({"call":"text","text":"Hi","style":null})",
               R"({"call":"paragraph","style":"caption"})"})},
        {"document path passed as given",
         {"--format", "json", "--doc", "C:\\Letters\\w\xC3\xA9.doc"},
         "x",
         Json({kBegin,
               R"({"call":"text","text":"x","style":"C:\\Letters\\w)"
               "\xC3\xA9"
               R"(.doc"})",
               R"({"call":"paragraph","style":null})"})},
        {"json escaping",
         {"--format", "json"},
         "q\"b\\s/\b\f\n\r\t\x01\x1F\x7F \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         Json({kBegin,
               // JSON leaves DEL as it is
               R"({"call":"text","text":"q\"b\\s/\b\f\n\r\t\u0001\u001f)"
               "\x7F "
               "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
               R"(","style":null})",
               R"({"call":"paragraph","style":null})"})},
        {"invalid UTF-8 becomes U+FFFD",
         {},
         "a\xFF"
         "b\xC3",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\n",
         "tessmark: warning: 'IN': invalid UTF-8 at byte offset 1 (and wherever else it occurs) "
         "was replaced by U+FFFD\n"},
        {"byte-order mark dropped",
         {"--format", "json"},
         "\xEF\xBB\xBFtagged",
         Json({kBegin, R"({"call":"text","text":"tagged","style":null})",
               R"({"call":"paragraph","style":null})"})},
        {"null text",
         {"--format", "json"},
         "null-text",
         Json({kBegin, R"({"call":"text","text":null,"style":null})"})},
        {"null text prints nothing", {}, "null-text", ""},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the input's path is not known until the loop runs; the
        // table writes IN where the path belongs.
        TempDir dir;
        auto args = WithFake({"render"});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const std::string in = dir.Write("in.xml", c.markup);
        args.push_back(in);
        const auto result = RunCli(args);
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.out, c.out) << c.name;
        std::string err = c.err;
        // Cases without a warning have an empty err, in which IN is not found, and the comparison
        // then demands that standard error be empty.
        if (const std::size_t at = err.find("IN"); at != std::string::npos)
            err.replace(at, 2, in);
        EXPECT_EQ(result.err, err) << c.name;
    }
}

TEST(CliFakeModule, ReadsStandardInputWithoutAFileOrWithDash) {
    for (const auto& args : {WithFake({"render"}), WithFake({"render", "-"})}) {
        const auto result = RunCli(args, "from stdin");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, "from stdin\n");
    }
}

TEST(CliFakeModule, ReadsLargeInputWhole) {
    // Numbered lines differ from one another, so a block that is lost, repeated or out of place
    // while reading changes the text. The two-byte character gives a read boundary the chance to
    // fall inside a sequence.
    std::string big;
    for (int i = 0; big.size() < 3'000'000; ++i)
        big += "line " + std::to_string(i) + " \xC3\xA9\n";
    const auto result = RunCli(WithFake({"render"}), big);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The fake's paragraph break ends the output, so nothing is added. Compared
    // as a whole: a diff of megabytes would swamp the report.
    EXPECT_EQ(result.out.size(), big.size() + 1);
    EXPECT_TRUE(result.out == big + "\n");
}

TEST(CliFakeModule, ANulByteInTheMarkupIsAnError) {
    // The explicit length of 5 is needed: built from the literal alone, the string would stop at
    // the NUL and hold just ab. The NUL is the third byte, hence offset 2.
    const auto result = RunCli(WithFake({"render"}), std::string("ab\0cd", 5));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("standard input: NUL character at offset 2"), std::string::npos)
        << result.err;
}

TEST(CliFakeModule, AFailedResolutionPrintsWhatCameAndNamesTheCode) {
    for (const char* format : {"text", "json"}) {
        // The fake emits a run before it returns its failure code. That run must still reach
        // standard output in both formats, while the code decides the exit status.
        const auto result = RunCli(WithFake({"render", "--format", format}), "fail");
        EXPECT_EQ(result.exitCode, 1) << format;
        EXPECT_NE(result.out.find("partial"), std::string::npos) << result.out;
        EXPECT_EQ(result.err,
                  "tessmark: resolution failed: E_FAIL (0x80004005): unspecified failure\n")
            << format;
    }
    // A code the interface does not name is shown as it is.
    const auto other = RunCli(WithFake({"render"}), "fail-other");
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "tessmark: resolution failed: 0x800401E7\n");
}

TEST(CliFakeModule, MarkupThatGetsNoOutputAtAllIsReported) {
    // Here the module makes no calls at all, not even begin, as the empty JSON array below shows.
    // The tool then reports the parser's error itself: the text opens with a letter where a tag
    // should be, so the place is 1:1.
    const auto text = RunCli(WithFake({"render"}), "unparsed");
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.out, "");
    EXPECT_EQ(text.err, "<stdin>:1:1: Start tag expected, '<' not found\n"
                        "tessmark: the mark-up is not well-formed XML; nothing was rendered\n");
    const auto json = RunCli(WithFake({"render", "--format", "json"}), "unparsed");
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out, "[]\n");
}

class CliFakeModuleData : public ::testing::Test {
protected:
    // The text runs of a fetch of `key` through the fake: "size=N", then the records.
    std::string Fetch(const std::string& key, std::vector<std::string> options) {
        // The mark-up fetch:key makes the fake ask for that stream and print what it was given, so
        // the result shows the tool's provider from the module's side.
        auto args = WithFake({"render"});
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("-");
        const auto result = RunCli(args, "fetch:" + key);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return result.out;
    }

    TempDir dir;
};

TEST_F(CliFakeModuleData, DataFilesBecomeRecordsOfTheirStreamInOrder) {
    const std::string a = dir.Write("a.xml", "<a/>");
    // Without its byte-order mark and with FF replaced, this record is 3 + 2 + 3 + 4 = 12 bytes of
    // text. A NUL makes it 13, and the 4-byte length 17, so the stream's total is 9 + 17 + 9 = 35.
    const std::string b = dir.Write("b.xml", "\xEF\xBB\xBF<b>\xC3\xA9\xFF</b>");
    const std::string c = dir.Write("c.xml", "<c/>");
    // a: 4+5, b without its byte-order mark and with U+FFFD: 4+13, c: 4+5.
    EXPECT_EQ(
        Fetch("s", {"--data", "s=" + a + "," + b, "--data", "other=" + a, "--data", "s=" + c}),
        "size=35<a/><b>\xC3\xA9\xEF\xBF\xBD</b><c/>\n");
    EXPECT_EQ(Fetch("other", {"--data", "s=" + a, "--data", "other=" + c}), "size=9<c/>\n");
}

TEST_F(CliFakeModuleData, ABlobFileIsServedAsItIsAfterEarlierRecords) {
    // Each record takes 4 + 6 + 1 = 11 bytes, so the blob is 22 long. Put after a.xml, whose
    // record takes 9, the stream reports 31: the blob's bytes are appended and gain no further
    // length field.
    const std::string blob = dir.Write("x.blob", tessmark::BuildBlob({"<one/>", "<two/>"}));
    const std::string a = dir.Write("a.xml", "<a/>");
    EXPECT_EQ(Fetch("s", {"--blob", "s=" + blob}), "size=22<one/><two/>\n");
    EXPECT_EQ(Fetch("s", {"--data", "s=" + a, "--blob", "s=" + blob}), "size=31<a/><one/><two/>\n");
}

TEST_F(CliFakeModuleData, AStreamWithoutDataReportsSizeZero) {
    EXPECT_EQ(Fetch("missing", {}), "size=0\n");
    EXPECT_EQ(Fetch("S", {"--data", "s=" + dir.Write("a.xml", "<a/>")}), "size=0\n")
        << "stream names compare exactly";
}

TEST_F(CliFakeModuleData, AnUnreadableDataFileFailsBeforeTheModuleIsLoaded) {
    // Neither the module nor the data file exists. The error names the data file alone, which
    // proves that data is read first.
    const auto result = RunCli(
        {"--module", "/nonexistent/Tessmark.so", "render", "--data", "s=/nonexistent/a.xml"}, "x");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "tessmark: cannot open '/nonexistent/a.xml': No such file or directory\n");
}

TEST(CliFakeModuleCheck, ExitCodeTellsTaggedTextFromPlainTextAndErrors) {
    struct Case {
        const char* text;
        int exitCode;
        const char* out;
        const char* err;
    };
    // For check, 1 is a verdict and 2 means that no verdict was reached, so in the third case
    // standard output stays empty.
    const Case cases[] = {
        {"tagged", 0, "tagged text\n", ""},
        {"plain", 1, "not tagged text\n",
         "tessmark: 'IN' does not open with \"<?xml\", which "
         "tagged text does\n"},
        {"other", 2, "",
         "tessmark: validation failed: E_UNEXPECTED (0x8000FFFF): unexpected failure\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string in = dir.Write("in.txt", c.text);
        const auto result = RunCli(WithFake({"check", in}));
        EXPECT_EQ(result.exitCode, c.exitCode) << c.text;
        EXPECT_EQ(result.out, c.out) << c.text;
        std::string err = c.err;
        if (const std::size_t at = err.find("IN"); at != std::string::npos)
            err.replace(at, 2, in);
        EXPECT_EQ(result.err, err) << c.text;
    }
    EXPECT_EQ(RunCli(WithFake({"check"}), "tagged").exitCode, 0) << "standard input";
}

TEST(CliFakeModuleCheck, AMissingFileIsAnErrorOfCheckAndOfRender) {
    // The same message comes with a different code: check keeps 1 for text that is not tagged, so
    // a file it cannot open gives 2, while render gives 1.
    const auto check = RunCli(WithFake({"check", "/nonexistent/in.xml"}));
    EXPECT_EQ(check.exitCode, 2);
    EXPECT_EQ(check.err,
              "tessmark: cannot open '/nonexistent/in.xml': No such file or directory\n");
    const auto render = RunCli(WithFake({"render", "/nonexistent/in.xml"}));
    EXPECT_EQ(render.exitCode, 1);
    EXPECT_EQ(render.err, check.err);
    TempDir dir;
    const auto folder = RunCli(WithFake({"render", dir.Path().string()}));
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("Is a directory"), std::string::npos) << folder.err;
}

TEST(CliBlob, WritesOneRecordPerFileInOrder) {
    TempDir dir;
    const std::string a = dir.Write("a.xml", "<a>\xC3\xA9</a>");
    const std::string b = dir.Write("b.xml", "\xEF\xBB\xBF<b/>");
    // The files are given as b, a and then standard input, so the records must follow the
    // arguments and not the names. The byte-order mark of b.xml is left out of its record.
    const auto result = RunCli({"blob", b, a, "-"}, "<in/>");
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, tessmark::BuildBlob({"<b/>", "<a>\xC3\xA9</a>", "<in/>"}));
}

TEST(CliBlob, AMissingFileWritesNothing) {
    TempDir dir;
    // The first file is readable, yet nothing is written: all inputs must be read before output
    // begins, or a cut-off blob would pass for a complete one.
    const auto result = RunCli({"blob", dir.Write("a.xml", "<a/>"), "/nonexistent/b.xml"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("cannot open '/nonexistent/b.xml'"), std::string::npos);
}

} // namespace
