// What tessmark says about input the module takes silently: source data that
// is not well-formed, streams given but not used or used but not given, blob
// files that are not blobs; --strict and --quiet; input it refuses outright.
#include "CliRunner.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clitest::RunCli;
using clitest::TempDir;

// What this look-up prints tells whether a record was used: good.xml gives 7, and a stream without
// a usable record gives the alt text none.
const std::string kLookup =
    R"(<body><intstgxml stream="orders" select="/order/id" alt="none"/></body>)";

class CliDiagnostics : public ::testing::Test {
protected:
    // Renders kLookup with `options`; the mark-up comes from standard input.
    clitest::CliResult Render(std::vector<std::string> options) {
        options.insert(options.begin(), "render");
        options.push_back("-");
        return RunCli(options, kLookup);
    }

    // Must stay declared before good and bad: members are initialised in declaration order, and
    // both initialisers write into this folder.
    TempDir dir;
    const std::string good = dir.Write("good.xml", "<order><id>7</id></order>");
    const std::string bad = dir.Write("bad.xml", "<order>\n  <id>7</order>");
};

TEST_F(CliDiagnostics, SourceDataThatIsNotWellFormedIsNamedWithItsPlace) {
    // With the bad record first, the id of 7 in good.xml is never reached: a bad record also costs
    // its stream the records that follow, here 1.
    const auto result = Render({"--data", "orders=" + bad + "," + good});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "none\n") << "the module skips the bad record and the one after it";
    EXPECT_EQ(result.err, "tessmark: warning: " + bad +
                              ":2:16: Opening and ending tag mismatch: id line 2 and order; "
                              "stream 'orders' will not use this record nor the 1 record after "
                              "it\n");
}

TEST_F(CliDiagnostics, StreamsGivenButNotLookedUpAndLookedUpButNotGiven) {
    // 'order' misses 'orders' by one letter, so a single slip draws both warnings: data never
    // looked up, and a look-up without data. The unused names are expected as 'extra', 'order',
    // not in the order of the options.
    const auto result = Render({"--data", "order=" + good, "--data", "extra=" + good});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "none\n");
    EXPECT_EQ(result.err,
              "tessmark: warning: source data given but never looked up: streams 'extra', "
              "'order' (stream names compare exactly)\n"
              "tessmark: warning: looked up, but no --data or --blob given: stream 'orders' (its "
              "look-ups write their alt text)\n");
    // Caption mode prints id, the last step of the select path, in place of a value, so the same
    // unused data draws no warning.
    const auto captions = Render({"--caption", "--data", "order=" + good});
    EXPECT_EQ(captions.out, "id\n");
    EXPECT_EQ(captions.err, "") << "captions look nothing up";
}

TEST_F(CliDiagnostics, BlobFilesAreCheckedForTheBlobFormat) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string message; // after "FILE (record "
    };
    // The first record takes 30 bytes: a 4-byte length, 25 characters of XML and a NUL. The second
    // therefore starts at byte offset 30, where two of the cases below report their error.
    const std::string two = tessmark::BuildBlob({"<order><id>7</id></order>", "<b>"});
    // In the first case the XML's opening characters are read as a little-endian length: bytes 3C
    // 6F 72 64 make 0x64726F3C, or 1685221180. Of the file's 25 bytes, 21 then follow.
    const Case cases[] = {
        {"an XML file", "<order><id>7</id></order>",
         "1, byte offset 0): not a blob: the record's length field says 1685221180 bytes, but "
         "only 21 follow (an XML file goes with --data, not --blob); stream 'orders' will not "
         "use this record"},
        {"a record that is not well-formed", two,
         "2, byte offset 30):1:4: Premature end of data in tag b line 1; stream 'orders' will "
         "not use this record"},
        {"bytes after the last record", two.substr(0, 30) + "ab",
         "2, byte offset 30): not a blob: 2 bytes after the last record, too few for a length "
         "field; stream 'orders' will not use this record"},
        {"a zero length", std::string(4, '\0'),
         "1, byte offset 0): not a blob: a record of length 0; stream 'orders' will not use "
         "this record"},
    };
    for (const Case& c : cases) {
        const std::string blob = dir.Write("x.blob", c.bytes);
        const auto result = Render({"--blob", "orders=" + blob});
        EXPECT_EQ(result.exitCode, 0) << c.name << "\n" << result.err;
        EXPECT_EQ(result.err, "tessmark: warning: " + blob + " (record " + c.message + "\n")
            << c.name;
    }
    // Cut at 30, the blob ends exactly on a record boundary, so the one record left is used and
    // nothing is reported.
    const std::string ok = dir.Write("ok.blob", two.substr(0, 30));
    const auto result = Render({"--blob", "orders=" + ok});
    EXPECT_EQ(result.out, "7\n");
    EXPECT_EQ(result.err, "");
}

TEST_F(CliDiagnostics, StrictFailsOnAnyWarningAndQuietDropsThem) {
    const auto strict = Render({"--strict", "--data", "orders=" + bad});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.out, "none\n") << "the output is written all the same";
    EXPECT_NE(strict.err.find("warning: " + bad + ":2:16"), std::string::npos) << strict.err;
    EXPECT_NE(strict.err.find("tessmark: 1 warning, and --strict makes any warning a failure"),
              std::string::npos)
        << strict.err;

    const auto quiet = Render({"--quiet", "--data", "orders=" + bad});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");

    // --quiet hides a warning's text but does not uncount it: --strict still fails, and its
    // closing line, which is no warning itself, still appears.
    const auto both = Render({"--quiet", "--strict", "--data", "orders=" + bad});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_EQ(both.err, "tessmark: 1 warning, and --strict makes any warning a failure\n");

    const auto clean = Render({"--strict", "--data", "orders=" + good});
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.out, "7\n");
}

TEST_F(CliDiagnostics, BlobCommandWarnsAboutRecordsTheModuleWillNotUse) {
    // The malformed record is written unchanged, so the blob holds both files and the exit code
    // stays 0 until --strict is given.
    const auto result = RunCli({"blob", good, bad});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              tessmark::BuildBlob({"<order><id>7</id></order>", "<order>\n  <id>7</order>"}));
    EXPECT_EQ(result.err, "tessmark: warning: " + bad +
                              ":2:16: Opening and ending tag mismatch: id line 2 and order; the "
                              "module will not use this record\n");
    EXPECT_EQ(RunCli({"blob", "--strict", good, bad}).exitCode, 1);
}

TEST_F(CliDiagnostics, CheckUnderStrictFailsOnAWarning) {
    // Tagged text with a byte of no UTF-8 sequence: checked, with a warning.
    const std::string repaired = "<?xml version=\"1.0\"?><body>caf\xFF</body>";
    // The offset counts from 0: 21 bytes of XML declaration, 6 of the body tag and 3 of caf put
    // the FF byte at 30.
    const std::string warning = "tessmark: warning: standard input: invalid UTF-8 at byte offset "
                                "30 (and wherever else it occurs) was replaced by U+FFFD\n";
    const auto lenient = RunCli({"check", "-"}, repaired);
    EXPECT_EQ(lenient.exitCode, 0) << lenient.err;
    EXPECT_EQ(lenient.out, "tagged text\n");
    EXPECT_EQ(lenient.err, warning);

    const auto strict = RunCli({"check", "--strict", "-"}, repaired);
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.out, "tagged text\n") << "the verdict is printed all the same";
    EXPECT_EQ(strict.err,
              warning + "tessmark: 1 warning, and --strict makes any warning a failure\n");

    const auto quiet = RunCli({"check", "--strict", "--quiet", "-"}, repaired);
    EXPECT_EQ(quiet.exitCode, 1);
    EXPECT_EQ(quiet.err, "tessmark: 1 warning, and --strict makes any warning a failure\n");

    const auto clean = RunCli({"check", "--strict", "-"}, "<?xml version=\"1.0\"?><body/>");
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_EQ(clean.out, "tagged text\n");
    EXPECT_EQ(clean.err, "");
}

TEST_F(CliDiagnostics, CheckSaysWhyTextIsNotTaggedText) {
    const std::string notDeclared = dir.Write("a.xml", "<body/>");
    const std::string notWellFormed = dir.Write("b.xml", "<?xml version=\"1.0\"?>\n<body>");
    const auto first = RunCli({"check", notDeclared});
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_EQ(first.err, "tessmark: '" + notDeclared +
                             "' does not open with \"<?xml\", which tagged text does\n");
    const auto second = RunCli({"check", notWellFormed});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.out, "not tagged text\n");
    EXPECT_EQ(second.err, notWellFormed + ":2:7: Premature end of data in tag body line 2\n");
}

TEST_F(CliDiagnostics, EndlessAndOversizedInputFailsAtOnce) {
    // /dev/zero never ends, so a tool that read its input to the end before looking at it would
    // hang here. The first byte is already a NUL, hence offset 0.
    const auto zero = RunCli({"render", "/dev/zero"});
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_EQ(zero.err, "tessmark: '/dev/zero': NUL characters at byte offset 0 (tagged text and "
                        "records are NUL-terminated text)\n");

    // A sparse file: refused by its size, before a byte is read.
    const std::string huge = dir.Write("huge.xml", "");
    // One byte past the limit of 2147483647. truncate sets the size without writing data, so the
    // file takes next to no disk space.
    ASSERT_EQ(::truncate(huge.c_str(), 2147483648LL), 0);
    // The limit holds for the mark-up itself, a --data file and a --blob file. In the last two the
    // mark-up on standard input is valid, which leaves the huge file as the cause of the failure.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", huge},
          std::vector<std::string>{"render", "--data", "s=" + huge, "-"},
          std::vector<std::string>{"render", "--blob", "s=" + huge, "-"}}) {
        const auto result = RunCli(args, "<body/>");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "tessmark: '" + huge +
                                  "' is larger than 2147483647 bytes, the most the module can "
                                  "take\n");
    }
}

TEST_F(CliDiagnostics, AModuleThatIsNotARegularFileIsRefusedWithoutOpeningIt) {
    const std::string fifo = (dir.Path() / "fifo.so").string();
    // Opening a FIFO to read blocks until a writer comes, and none does here, so the tool has to
    // look at the file's type before it opens the path.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& module : {fifo, std::string("/dev/zero"), dir.Path().string()}) {
        const auto result = RunCli({"--module", module, "render"}, "<body/>");
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err,
                  "tessmark: cannot load the module: '" + module + "' is not a regular file\n");
    }
}

TEST(CliTerminal, NoFileWhileStandardInputIsATerminalGetsAHint) {
    for (const char* command : {"render", "check"}) {
        const auto result = clitest::RunOnTerminal({command});
        EXPECT_EQ(result.exitCode, 2) << command;
        // rfind from position 0 matches at the start of the string or not at all. One command
        // speaks of the mark-up and the other of the text, so either opening is accepted.
        EXPECT_EQ(
            result.err.rfind(std::string("tessmark: ") + command + " reads the mark-up from FILE",
                             0) == 0 ||
                result.err.rfind(std::string("tessmark: ") + command + " reads the text from FILE",
                                 0) == 0,
            true)
            << result.err;
        EXPECT_NE(result.err.find("give a FILE, or '-'"), std::string::npos);
    }
}

} // namespace
