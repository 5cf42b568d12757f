// tessmark merge with the real module: each record's output is what render
// writes for the same template with the record's streams as --data files,
// in every format; the order does not depend on the threads; the records
// file may come through a pipe; warnings name the record and the lookup.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using clitest::ReadFile;
using clitest::RunCli;
using clitest::TempDir;

// No time or file fields: the output depends on the data only.
const std::string kTemplate = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<body style="Letter">
<p style="Heading">Dear <intstgxml stream="customer" select="/customer/name"/>,</p>
<p>order <intstgxml stream="orders" select="/order/@number" style="Strong"/>
(<intstgxml stream="orders" select="/order/item/title" style="Title"/>), tracking
<intstgxml stream="orders" select="/shipment/tracking" alt="(not yet shipped)"/>.</p>
<p>Phone: <intstgxml stream="customer" select="/customer/phone" alt="none"/>;
note: <intstgxml stream="notes" select="/*" alt="-"/>;
shop: <intstgxml stream="shop" select="/shop/name"/>.</p>
</body>
)xml";

// One record as stream names, each with its documents, in the order they are written. A stream may
// have no documents.
struct GeneratedRecord {
    std::vector<std::pair<std::string, std::vector<std::string>>> streams;
};

// Record n: a customer, zero to two order documents, a note whose prefix is
// declared on <records> (so it needs the declaration in scope), and every
// seventh record its own shop, hiding the shared one.
GeneratedRecord Generate(int n) {
    // The result depends on n alone, and must: RecordsFile and RenderArguments each call this to
    // describe the same record. Record 21, for example, has no phone (21 % 4 is 1), no orders (21
    // % 3 is 0), a note (21 % 5 is 1) and its own shop (21 % 7 is 0).
    GeneratedRecord record;
    const std::string id = std::to_string(n);
    // The entity and the non-ASCII letter make every record's output depend on decoding and on
    // each format's escaping.
    std::string customer = "<customer id=\"C-" + id + "\"><name>Name " + id + " &amp; Söhne</name>";
    if (n % 4 == 0)
        customer += "<phone>+44 " + id + "</phone>";
    record.streams.push_back({"customer", {customer + "</customer>"}});
    std::vector<std::string> orders;
    // The remainder by 3 gives the count: 0 no document, 1 the order, 2 the order and its
    // shipment, so the tracking lookup falls back to its alt in two records of three.
    if (n % 3 != 0)
        orders.push_back("<order number=\"A-" + id + "\"><item><title>Book " + id +
                         "</title></item></order>");
    if (n % 3 == 2)
        orders.push_back("<shipment><tracking>HL-" + id + "</tracking></shipment>");
    // Added even when empty, so the records file also holds streams without documents.
    record.streams.push_back({"orders", orders});
    // On its own this text is not namespace-well-formed: the prefix n is bound by RecordsFile's
    // root element, or by RenderArguments when it writes the note to a file.
    if (n % 5 == 1)
        record.streams.push_back({"notes", {"<n:note>kept " + id + "</n:note>"}});
    if (n % 7 == 0)
        record.streams.push_back({"shop", {"<shop><name>Branch " + id + "</name></shop>"}});
    return record;
}

// Writes records 1 to count, numbered as Generate and the output names number them. The documents
// of one stream stand side by side with nothing between them, so the reader has to find where each
// ends.
std::string RecordsFile(int count) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<records xmlns:n=\"urn:notes\">\n";
    for (int n = 1; n <= count; ++n) {
        out += "  <record>\n";
        for (const auto& [stream, documents] : Generate(n).streams) {
            out += "    <stream name=\"" + stream + "\">";
            for (const std::string& document : documents)
                out += document;
            out += "</stream>\n";
        }
        out += "  </record>\n";
    }
    return out + "</records>\n";
}

// Holds the template and the shared shop, and builds the render command that a merged record is
// compared with. GoogleTest makes a new fixture for each test, so each has its own folder.
class CliMerge : public ::testing::Test {
protected:
    void SetUp() override {
        templatePath = dir.Write("letter.xml", kTemplate);
        sharedShop = dir.Write("shop.xml", "<shop><name>Harbour Lane</name></shop>");
    }

    // render's arguments for record n: its streams as --data files.
    std::vector<std::string> RenderArguments(int n, const std::vector<std::string>& format) {
        std::vector<std::string> args = {"render"};
        args.insert(args.end(), format.begin(), format.end());
        bool ownShop = false;
        for (const auto& [stream, documents] : Generate(n).streams) {
            // An empty stream is left out, as there is no file to name. The comparison with merge
            // therefore also holds an empty stream element to mean the same as no stream.
            if (documents.empty())
                continue;
            std::string files;
            for (std::size_t i = 0; i < documents.size(); ++i) {
                std::string text = documents[i];
                // The first '>' ends the root's start tag, so "<n:note>kept 1</n:note>" becomes
                // "<n:note xmlns:n="urn:notes">kept 1</n:note>".
                if (stream == "notes") // its prefix, declared where the record stood
                    text.insert(text.find('>'), " xmlns:n=\"urn:notes\"");
                // Record, stream and position make the name unique, as in r5-orders-1.xml for the
                // shipment of record 5. A later format writes the same text to the same name
                // again.
                const std::string file = dir.Write("r" + std::to_string(n) + "-" + stream + "-" +
                                                       std::to_string(i) + ".xml",
                                                   text);
                files += (files.empty() ? "" : ",") + file;
            }
            args.push_back("--data");
            args.push_back(stream + "=" + files);
            ownShop = ownShop || stream == "shop";
        }
        // Merge gets the shared shop once for the whole run and a record's own shop hides it;
        // render has no records, so that choice is made here. Passing both would test something
        // else.
        if (!ownShop) {
            args.push_back("--data");
            args.push_back("shop=" + sharedShop);
        }
        args.push_back(templatePath);
        return args;
    }

    TempDir dir;
    std::string templatePath;
    std::string sharedShop;
};

// Runs merge once for each format, then render once for each record, and compares the bytes. The
// four threads and the per-record files are merge's own; the rendering has to be the same.
TEST_F(CliMerge, EachRecordsFileIsWhatRenderWritesInEveryFormat) {
    constexpr int kRecords = 240;
    const std::string records = dir.Write("records.xml", RecordsFile(kRecords));
    // The format's name must stay second in each list, since format[1] also serves as the file
    // extension. Colour is asked for outright, so that it does not depend on where the output
    // goes.
    const std::vector<std::vector<std::string>> formats = {
        {"--format", "text"},
        {"--format", "json"},
        {"--format", "html"},
        {"--format", "ansi", "--color", "always"}};
    for (const std::vector<std::string>& format : formats) {
        const std::string pattern = (dir.Path() / ("out-{n:04}." + format[1])).string();
        std::vector<std::string> args = {
            "merge", "-j", "4", "-o", pattern, "--data", "shop=" + sharedShop};
        args.insert(args.end(), format.begin(), format.end());
        args.push_back(templatePath);
        args.push_back(records);
        const auto merged = RunCli(args);
        ASSERT_EQ(merged.exitCode, 0) << merged.err;
        for (int n = 1; n <= kRecords; ++n) {
            char name[32];
            // Must spell the name as {n:04} in the pattern does: record 7 in text is
            // out-0007.text.
            std::snprintf(name, sizeof name, "out-%04d.", n);
            const auto rendered = RunCli(RenderArguments(n, format));
            // An assertion that stops at the first difference, as one fault would otherwise be
            // reported for hundreds of records.
            ASSERT_EQ(ReadFile(dir.Path() / (name + format[1])), rendered.out)
                << format[1] << ", record " << n << "\n"
                << rendered.err;
        }
    }
}

TEST_F(CliMerge, OneOutputInRecordOrderWhateverTheThreads) {
    const std::string records = dir.Write("records.xml", RecordsFile(150));
    // Only formats whose joined output numbers its records, so that the order can be read back
    // from it.
    for (const char* format : {"text", "json"}) {
        const auto one = RunCli({"merge", "-j", "1", "--format", format, "--data",
                                 "shop=" + sharedShop, templatePath, records});
        const auto eight = RunCli({"merge", "-j", "8", "--format", format, "--data",
                                   "shop=" + sharedShop, templatePath, records});
        ASSERT_EQ(one.exitCode, 0) << one.err;
        ASSERT_EQ(eight.exitCode, 0) << eight.err;
        // Equality alone would accept the same wrong order twice, so the record numbers are
        // checked as well.
        EXPECT_EQ(one.out, eight.out) << format;
        // The format is a const char*, so one side is made a std::string to compare the text and
        // not the pointers.
        const std::regex marker(std::string(format) == std::string("json")
                                    ? R"(\{"record":(\d+),"calls":\[)"
                                    : R"(--- record (\d+) ---\n)");
        int expected = 1;
        for (auto it = std::sregex_iterator(one.out.begin(), one.out.end(), marker);
             it != std::sregex_iterator(); ++it)
            EXPECT_EQ(std::stoi((*it)[1]), expected++) << format;
        // The loop says nothing of records missing at the end; 150 markers leave the counter at
        // 151, and none at all would leave it at 1.
        EXPECT_EQ(expected, 151) << format;
    }
    // Only the frame is looked at here: the records are the elements of one JSON array, with the
    // brackets on lines of their own.
    const auto json = RunCli({"merge", "--format", "json", templatePath, records});
    EXPECT_EQ(json.out.substr(0, 2), "[\n");
    EXPECT_EQ(json.out.substr(json.out.size() - 3), "\n]\n");
}

TEST_F(CliMerge, ReadsTheRecordsFromAPipe) {
    const std::string text = RecordsFile(60);
    const std::string records = dir.Write("records.xml", text);
    const auto fromFile = RunCli({"merge", "--data", "shop=" + sharedShop, templatePath, records});
    // The name "-" stands for standard input, which gets the same text that the file holds.
    const auto fromPipe =
        RunCli({"merge", "--data", "shop=" + sharedShop, templatePath, "-"}, text);
    ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
    ASSERT_EQ(fromPipe.exitCode, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);
    EXPECT_EQ(fromPipe.err.find("\r"), std::string::npos) << "no progress line off a terminal";
}

// A pattern may use the number more than once and in different widths, so record 7 goes to
// a7-007.txt. With 12 records there must be no thirteenth file. A name without {n} collects all
// records in one file, equal to what standard output would get.
TEST_F(CliMerge, OutputPatternsAndOneOutputFile) {
    const std::string records = dir.Write("records.xml", RecordsFile(12));
    // The value is joined to the option in one argument: the first '=' ends the option's name and
    // the second the stream's.
    const std::string common = "--data=shop=" + sharedShop;
    ASSERT_EQ(RunCli({"merge", common, "-o", (dir.Path() / "a{n}-{n:03}.txt").string(),
                      templatePath, records})
                  .exitCode,
              0);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a7-007.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a12-012.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "a13-013.txt"));
    const auto whole =
        RunCli({"merge", common, "-o", (dir.Path() / "all.txt").string(), templatePath, records});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(ReadFile(dir.Path() / "all.txt"),
              RunCli({"merge", common, templatePath, records}).out);
}

TEST_F(CliMerge, WarningsNameTheRecordAndTheLookupAndStrictFailsAfterWriting) {
    const std::string markup = "<?xml version=\"1.0\"?>\n<body>\n"
                               "  <intstgxml stream=\"s\" select=\"/r/v\" alt=\"none\"/>\n"
                               "  <intstgxml stream=\"s\" select=\"///bad[\" alt=\"bad\"/>\n"
                               "</body>\n";
    const std::string lookups = dir.Write("lookups.xml", markup);
    // Only the first record has the v that the first lookup selects. That lookup warns once, for
    // record 2, and the malformed one warns for both records, which makes the three warnings of
    // the summary.
    const std::string records = dir.Write(
        "records.xml", "<records><record><stream name=\"s\"><r><v>1</v></r></stream></record>"
                       "<record><stream name=\"s\"><r/></stream></record></records>");
    const std::string pattern = (dir.Path() / "w{n}.txt").string();
    const auto run = RunCli({"--strict", "merge", "-o", pattern, lookups, records});
    // Under --strict the warnings alone make the status 1, though both outputs are written.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "w1.txt"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "w2.txt")) << "written before failing";
    EXPECT_NE(run.err.find("record 2: " + lookups +
                           ":3:3: the lookup in stream 's' selects '/r/v', which matched nothing"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("record 1: " + lookups + ":3:3"), std::string::npos) << run.err;
    for (const char* record : {"record 1: ", "record 2: "})
        EXPECT_NE(run.err.find(record + lookups +
                               ":4:3: the lookup in stream 's' selects "
                               "'///bad[', which is not a valid XPath"),
                  std::string::npos)
            << run.err;
    EXPECT_NE(run.err.find("merged 2 records, 3 warnings"), std::string::npos) << run.err;
    // Both lookups wrote their alt; the line end and indentation between them do not reach the
    // output.
    EXPECT_EQ(ReadFile(dir.Path() / "w2.txt"), "nonebad\n");

    // Without --strict the same warnings leave the status at 0, and --quiet keeps both them and
    // the summary from being printed.
    const auto quiet = RunCli({"--quiet", "merge", lookups, records});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST_F(CliMerge, ARecordsFileThatBreaksEndsTheRunAfterTheRecordsBefore) {
    // The reader parses ahead: the records well before the fault are delivered.
    const std::string records = dir.Write(
        "records.xml", "<records>\n<record><stream name=\"s\"><r>1</r></stream></record>\n"
                       "<record><stream name=\"s\"><r>2</r></stream></record>\n<!--" +
                           std::string(8192, '.') +
                           "-->\n<record><stream name=\"s\"><r>3</stream></record>\n</records>\n");
    const std::string markup =
        dir.Write("m.xml", "<body><intstgxml stream=\"s\" select=\"/r\"/></body>");
    const auto run = RunCli({"merge", "-o", (dir.Path() / "b{n}.txt").string(), markup, records});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(ReadFile(dir.Path() / "b2.txt"), "2\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "b3.txt"));
    // The parser reports the place just after the wrong tag: "<record><stream
    // name="s"><r>3</stream>" is 38 characters long, hence column 39.
    EXPECT_NE(run.err.find(records + ":5:39: Opening and ending tag mismatch"), std::string::npos)
        << run.err;
}

// A records file in UTF-8 without a DOCTYPE is only cut into records on the
// reading thread, each record parsed where it is rendered; with a DOCTYPE
// the full reader reads it. Both read every file the same.
TEST_F(CliMerge, TheRecordCutterReadsAsTheFullReaderDoes) {
    // Every place where markup characters are not markup: the other kind of quote and "/>" inside
    // attribute values, and record tags inside CDATA, a comment and a processing instruction. A
    // cutter that merely searched for "</record>" would end this record too early.
    const std::string record1 =
        "<record><stream name=\"customer\"><customer id='a\"&gt;b' x=\"/>'&lt;\"><name>One"
        " &amp; &#x41;<![CDATA[</record> <b>]]></name></customer></stream>"
        "<!-- </record> <record> --><?pi </record>?>\n"
        "<stream name=\"orders\"><order number=\"A-1\" xmlns:o=\"urn:o\"><o:x/>"
        "<item><title>T</title></item></order></stream></record>";
    // A default namespace on the record, an element that is not a stream and a stream without a
    // name. What matters is that both readers treat them alike.
    const std::string record2 =
        "<record xmlns=\"urn:default\"><stream name=\"notes\"><n:note>kept</n:note>"
        "</stream><other/><stream>nameless</stream></record>";
    // Longer than the parser's first read of its input, in many pieces.
    const std::string record3 = [] {
        // 150 pieces of 8 characters make 1200 characters of content within one element.
        std::string text = "<record><stream name=\"customer\"><customer id=\"long\"><name>";
        for (int i = 0; i < 150; ++i)
            text += "<i>y</i>";
        return text + "</name><!-- c --><![CDATA[<cd>]]></customer></stream></record>";
    }();
    // Each file is split after its XML declaration, the only place where the DOCTYPE can go in.
    // The third starts with a byte order mark and has white space inside the root's tags; the
    // fourth has no records at all.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>",
         "\n<records xmlns:n=\"urn:notes\">\n  " + record1 + "\n" + record2 + record3 +
             "<!-- between --><?pi?>text &amp; more<![CDATA[<record>]]>\n<record/></records>\n"
             "<!-- after -->\n"},
        // Lines that end in "\r\n", as a file written on Windows has them.
        {"<?xml version=\"1.0\"?>",
         std::regex_replace("\n<records xmlns:n=\"urn:notes\">\n" + record1 + "\n" + record2 +
                                "\n" + record3 + "\n</records>\n",
                            std::regex("\n"), "\r\n")},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>",
         "<records xmlns:n='urn:notes'\n>" + record3 + record2 + record1 + "</records  >"},
        {"<?xml version=\"1.0\"?>", "<records/>"},
    };
    int n = 0;
    for (const auto& [declaration, rest] : files) {
        ++n;
        const std::string cut = dir.Write("cut" + std::to_string(n) + ".xml", declaration + rest);
        // The DOCTYPE stays on the declaration's line, so it moves no record to another line or
        // column, and the places in the messages can be compared too.
        const std::string parsed = dir.Write("parsed" + std::to_string(n) + ".xml",
                                             declaration + "<!DOCTYPE records>" + rest);
        for (const char* format : {"json", "text"}) {
            const auto fast = RunCli({"merge", "-j", "3", "--format", format, templatePath, cut});
            const auto full =
                RunCli({"merge", "-j", "3", "--format", format, templatePath, parsed});
            EXPECT_EQ(fast.exitCode, full.exitCode) << cut << "\n" << fast.err << full.err;
            EXPECT_EQ(fast.out, full.out) << cut;
            // File names, times and rates differ between any two runs and are cut out; everything
            // else in the messages must agree. The pattern takes a single digit after the name,
            // which is enough for fewer than ten files.
            EXPECT_EQ(std::regex_replace(fast.err,
                                         std::regex("cut[0-9]|[0-9.]+ s, [0-9]+ records/s"), ""),
                      std::regex_replace(full.err,
                                         std::regex("parsed[0-9]|[0-9.]+ s, [0-9]+ records/s"), ""))
                << cut;
        }
    }
    // The first file again, through standard input: it must give what cut1.xml gave from disk.
    const auto fromPipe =
        RunCli({"merge", "--format", "json", templatePath, "-"}, files[0].first + files[0].second);
    EXPECT_EQ(fromPipe.out,
              RunCli({"merge", "--format", "json", templatePath, dir.Path() / "cut1.xml"}).out);
}

// A namespace URI holding '&' reaches each document as it was written, from
// the records element and from the document's own root, on both readers (the
// declarations in scope follow the root's own).
TEST_F(CliMerge, NamespaceUrisKeepTheirAmpersands) {
    // Selects the namespace nodes of the document's root, so that the output is the URIs
    // themselves.
    const std::string markup =
        dir.Write("ns.xml", "<?xml version=\"1.0\"?><body><intstgxml stream=\"s\" "
                            "select=\"/*/namespace::*\"/></body>");
    // One '&' is written as an entity and one as a character reference; both must arrive as the
    // plain character, giving urn:c&d&e. The prefix p is declared only on the records element.
    const std::string document = "<p:r xmlns:q=\"urn:c&amp;d&#38;e\">x</p:r>";
    const std::string rest = "<records xmlns:p=\"urn:a&amp;b\"><record><stream name=\"s\">" +
                             document + "</stream></record></records>";
    // The same document by itself, with the inherited declaration written after the root's own,
    // because the output follows the order of the declarations.
    const std::string alone = dir.Write(
        "alone.xml", "<p:r xmlns:q=\"urn:c&amp;d&#38;e\" xmlns:p=\"urn:a&amp;b\">x</p:r>");
    const auto rendered = RunCli({"render", "--data", "s=" + alone, markup});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    // The render is checked by itself first; otherwise a fault shared by both commands would pass
    // the comparison below.
    ASSERT_NE(rendered.out.find("urn:a&b"), std::string::npos) << rendered.out;
    ASSERT_NE(rendered.out.find("urn:c&d&e"), std::string::npos) << rendered.out;
    for (const char* prolog :
         {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?><!DOCTYPE records>"}) {
        const std::string records = dir.Write("ns-records.xml", prolog + rest);
        const auto merged = RunCli({"merge", "-j", "1", markup, records});
        EXPECT_EQ(merged.exitCode, 0) << prolog << merged.err;
        EXPECT_EQ(merged.out, "--- record 1 ---\n" + rendered.out) << prolog;
    }
}

TEST_F(CliMerge, ABrokenRecordIsToldWhereItBreaksInTheFile) {
    const std::string head = "<?xml version=\"1.0\"?>\n<records>\n"
                             "<record><stream name=\"s\"><r>1</r></stream></record>\n";
    struct Case {
        std::string tail;
        std::string error; // after "FILE:"
    };
    // For the first three the column is where the parser stood after reading: "<record><stream
    // name="s"><r>2</r>" has 33 characters, so the input ends at column 34. The last two name the
    // start of the element that does not belong there.
    const std::vector<Case> cases = {
        {"<record>\n <stream name=\"s\"><r>2</q></stream></record>\n</records>\n",
         "5:27: Opening and ending tag mismatch: r line 5 and q"},
        {"<record><stream name=\"s\"><r a=\"1\" a=\"2\"/></stream></record></records>",
         "4:40: Attribute a redefined"},
        {"<record><stream name=\"s\"><r>2</r>", "4:34: Premature end of data in tag stream line 4"},
        {"</records>\n<extra/>", "5:1: Extra content at the end of the document"},
        {"<other/></records>", "4:1: <other> where a <record> was expected"},
    };
    const std::string markup =
        dir.Write("m.xml", "<body><intstgxml stream=\"s\" select=\"/r\"/></body>");
    for (const Case& c : cases) {
        const std::string records = dir.Write("broken.xml", head + c.tail);
        const auto run = RunCli({"merge", "-j", "2", "--format", "text", markup, records});
        EXPECT_EQ(run.exitCode, 1) << c.tail;
        // The record before the fault is still delivered, whichever way the file breaks.
        EXPECT_EQ(run.out, "--- record 1 ---\n1\n") << c.tail << "\n" << run.err;
        EXPECT_NE(run.err.find(records + ":" + c.error + "\n"), std::string::npos) << c.tail << "\n"
                                                                                   << run.err;
    }
}

TEST(CliLookupWarnings, RenderWarnsOfEveryLookupThatWroteItsAlt) {
    TempDir dir;
    // The four lookups are a malformed path, a relative path, a path that matches nothing and has
    // no alt, and one that succeeds. They write "A", "B", nothing and "here", and the first three
    // warn. The third starts at column 43 because the second takes up 42 characters.
    const std::string markup =
        dir.Write("m.xml", "<body><intstgxml stream=\"s\" select=\"///bad[\" alt=\"A\"/>\n"
                           "<intstgxml stream=\"s\" select=\"r\" alt=\"B\"/>"
                           "<intstgxml stream=\"s\" select=\"/r/none\"/>"
                           "<intstgxml stream=\"s\" select=\"/r\"/></body>");
    const std::string data = dir.Write("s.xml", "<r>here</r>");
    const auto run = RunCli({"--strict", "render", "--data", "s=" + data, markup});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "ABhere\n") << "the line end between lookups is white space only";
    for (const std::string& expected :
         {markup + ":1:7: the lookup in stream 's' selects '///bad[', which is not a valid XPath",
          markup + ":2:1: the lookup in stream 's' selects 'r', which does not begin with '/'",
          markup + ":2:43: the lookup in stream 's' selects '/r/none', which matched nothing; "
                   "it wrote nothing (it has no alt)"})
        EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    EXPECT_NE(run.err.find("3 warnings, and --strict"), std::string::npos) << run.err;
}

// Too few names, too many, a thread count of zero, and standard input asked to be both template
// and records, which one stream cannot be. All end with status 2, where a failed run gives 1.
TEST(CliMergeArguments, NeedsATemplateAndARecordsFile) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"merge"},
                                                 {"merge", "t.xml"},
                                                 {"merge", "a", "b", "c"},
                                                 {"merge", "-j", "0", "a", "b"},
                                                 {"merge", "-", "-"}}) {
        const auto run = RunCli(args);
        EXPECT_EQ(run.exitCode, 2) << args.size() << "\n" << run.err;
    }
}

} // namespace
