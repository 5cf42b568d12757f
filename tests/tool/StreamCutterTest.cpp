// The records reader's stream cutter against libxml2's parser: each record is
// read both ways (RecordsReader::Prepare, which tries the cutter first, and
// PrepareParsed), and the two must give the same error, the same problems,
// the same streams, and documents that libxml2 parses into the same trees.
// A table of constructs says which ones the cutter takes itself; sweeps of
// generated and of mangled records, broken ones among them, compare the two
// ways at large.
#include "StreamCutter.h"
#include "RecordsReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tessmark::MergeRecord;
using tessmark::ToUtf8;
using tessmark::cli::RecordExtras;
using tessmark::cli::RecordsReader;
using tessmark::cli::RecordStreams;
using tessmark::cli::StreamCutter;

// Puts a record into a temporary file, lets RecordsReader::Next split it off, copies what Next
// delivered, and reads one copy with Prepare and the other with PrepareParsed. Read turns the
// outcome into a Reading that holds documents as dumps of their libxml2 trees, so that differences
// in spelling do not count but differences in content do. CutterTakes asks the cutter alone,
// because Prepare falls back to the parser without saying so. The tables, the generated records
// and the mutated records share this comparison; two further tests check the exact text of cut
// documents and that record text outlives later reads.
const std::string kRoot = "<records>";

// A dump of the tree libxml2 parses `text` into: every node with its names,
// namespaces (declared and its own), attributes and content.
void DumpNode(std::string& out, const xmlNode* node, int depth) {
    // libxml2 uses null for a missing prefix, URI or content. The dump writes "(null)" for it,
    // which keeps it apart from an empty string and avoids building a std::string from null.
    const auto text = [](const xmlChar* chars) {
        return chars == nullptr ? std::string("(null)")
                                : std::string(reinterpret_cast<const char*>(chars));
    };
    // The indentation makes nesting part of the dump: the same nodes one level deeper give a
    // different text.
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    switch (node->type) {
    case XML_ELEMENT_NODE:
        out += "element ";
        if (node->ns != nullptr)
            out += "{" + text(node->ns->href) + "}" + text(node->ns->prefix) + ":";
        out += text(node->name);
        // These are the declarations written on this element, in libxml2's list order. Two
        // documents that declare the same prefixes in another order, or on another element,
        // therefore dump differently.
        for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next)
            out += " xmlns(" + text(ns->prefix) + "=" + text(ns->href) + ")";
        for (const xmlAttr* attribute = node->properties; attribute != nullptr;
             attribute = attribute->next) {
            out += " @";
            if (attribute->ns != nullptr)
                out += "{" + text(attribute->ns->href) + "}" + text(attribute->ns->prefix) + ":";
            out += text(attribute->name) + "=[";
            // libxml2 keeps an attribute's value as a list of nodes. The "|" closes each part and
            // "&" marks one that is not text, so a value held as one text node differs from the
            // same characters split over two.
            for (const xmlNode* part = attribute->children; part != nullptr; part = part->next)
                out += (part->type == XML_TEXT_NODE ? "" : "&") + text(part->content) + "|";
            out += "]";
        }
        out += '\n';
        for (const xmlNode* child = node->children; child != nullptr; child = child->next)
            DumpNode(out, child, depth + 1);
        return;
    case XML_TEXT_NODE:
        out += "text [" + text(node->content) + "]\n";
        return;
    // TreeOf does not ask libxml2 to merge CDATA into text, so the section remains a node of its
    // own, and a reading that turned it into plain text would show up.
    case XML_CDATA_SECTION_NODE:
        out += "cdata [" + text(node->content) + "]\n";
        return;
    case XML_COMMENT_NODE:
        out += "comment [" + text(node->content) + "]\n";
        return;
    case XML_PI_NODE:
        out += "pi " + text(node->name) + " [" + text(node->content) + "]\n";
        return;
    // References stay in the tree because TreeOf does not ask for substitution. The name is
    // enough; the node's children are not followed.
    case XML_ENTITY_REF_NODE:
        out += "entity " + text(node->name) + "\n";
        return;
    default:
        out += "node " + std::to_string(node->type) + "\n";
        return;
    }
}

std::string TreeOf(const std::string& document) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr)
        throw std::bad_alloc();
    // The options keep the parser off the network and silence its messages, since many of the
    // records are broken on purpose. The returned document belongs to the caller and does not
    // depend on the context.
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, document.data(), static_cast<int>(document.size()), nullptr,
                          nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // The flags live in the context and must be read before it is freed. A namespace error is
    // noted separately because libxml2 can still build a tree after one.
    std::string dump = context->wellFormed ? "" : "(not well-formed)\n";
    if (!context->nsWellFormed)
        dump += "(not namespace-well-formed)\n";
    xmlFreeParserCtxt(context);
    // Without recovery, text that is not well-formed gives no document; the dump then still
    // differs from that of an empty but valid tree.
    if (doc == nullptr)
        return dump + "(no tree)";
    // Walks the document's own children and not just its root element, so comments and processing
    // instructions beside the root are compared too.
    for (const xmlNode* node = doc->children; node != nullptr; node = node->next)
        DumpNode(dump, node, 0);
    xmlFreeDoc(doc);
    return dump;
}

// What Prepare made of a record: its error, or its problems and streams
// with each document's tree.
struct Reading {
    std::string error;
    std::vector<std::string> problems;
    std::vector<std::string> streams; // "name: tree" per document, "name" for none
    std::vector<std::string> texts;   // the documents as written, to show

    // The texts are left out on purpose: the two ways may write a document differently, for
    // instance in its quotes, as long as it parses into the same tree.
    bool operator==(const Reading& other) const {
        return error == other.error && problems == other.problems && streams == other.streams;
    }
};

std::string Shown(const Reading& reading) {
    std::string shown = reading.error.empty() ? "" : "error: " + reading.error + "\n";
    for (const std::string& problem : reading.problems)
        shown += "problem: " + problem + "\n";
    for (const std::string& stream : reading.streams)
        shown += "stream " + stream + "\n";
    // Not part of the comparison, but when two trees differ the written documents usually show
    // why.
    for (const std::string& text : reading.texts)
        shown += "text: " + text + "\n";
    return shown;
}

// Takes the record by value because preparing it fills in its streams; the caller's other copy
// must stay unprepared.
Reading Read(MergeRecord record, bool cutFirst) {
    Reading reading;
    try {
        if (cutFirst)
            RecordsReader::Prepare(record);
        else
            RecordsReader::PrepareParsed(record);
    } catch (const std::runtime_error& error) {
        // After an error the problems and streams stay empty, so two failed readings are equal
        // exactly when their messages are.
        reading.error = error.what();
        return reading;
    }
    // The cast is unchecked: the record's hostData must hold a RecordExtras, as it does for what
    // Next delivers and for the copy made in ReadBothWays.
    reading.problems = static_cast<RecordExtras*>(record.hostData.get())->problems;
    // A stream without documents still adds its name, otherwise an empty stream would compare
    // equal to one that was dropped.
    for (const auto& [name, documents] : record.streams) {
        if (documents.empty())
            reading.streams.push_back(ToUtf8(name));
        for (const std::string& document : documents) {
            reading.streams.push_back(ToUtf8(name) + ": " + TreeOf(document));
            reading.texts.push_back(document);
        }
    }
    return reading;
}

// One record read both ways.
struct Both {
    Reading cut;       // Prepare
    Reading parsed;    // PrepareParsed
    bool split = true; // the reader split the record off (else Next threw)
};

::testing::AssertionResult ReadAlike(const Both& both) {
    // An AssertionResult instead of a bool lets EXPECT_TRUE and ASSERT_TRUE print both readings
    // when they differ.
    if (both.cut == both.parsed)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cut:\n"
                                         << Shown(both.cut) << "parsed:\n"
                                         << Shown(both.parsed);
}

// Gives each test a directory of its own, so tests that run at the same time do not overwrite each
// other's records.xml.
class StreamCutterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array. A failed
        // assertion in SetUp keeps the test body from running without a directory.
        char pattern[] = "/tmp/stream-cutter-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "records.xml").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The record, alone in a records file under `root`, read both ways.
    Both ReadBothWays(const std::string& record, const std::string& root = kRoot) {
        {
            // The block closes the file, and so flushes it, before the reader opens it. Binary
            // mode keeps the '\r' and '\n' bytes as the case gives them, and truncation matters
            // because the sweeps reuse the path. The end tag is fixed, so a root passed in must be
            // a start tag named records.
            std::ofstream file(path_, std::ios::binary | std::ios::trunc);
            file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 << root << "\n"
                 << record << "\n</records>\n";
        }
        Both both;
        RecordsReader reader(path_);
        MergeRecord record1;
        try {
            // Both readings start from what Next delivers, so when it finds no record or throws
            // there is nothing to compare, and the caller decides what that means.
            if (!reader.Next(record1)) {
                both.split = false;
                return both;
            }
        } catch (const std::runtime_error&) {
            both.split = false;
            return both;
        }
        MergeRecord record2;
        // Makes a new RecordExtras from the first one's content. Sharing the pointer would let
        // problems noted by the first reading appear in the second. This has to come before
        // record1 is moved away.
        record2.hostData =
            std::make_shared<RecordExtras>(*static_cast<RecordExtras*>(record1.hostData.get()));
        both.cut = Read(std::move(record1), true);
        both.parsed = Read(std::move(record2), false);
        return both;
    }

    std::filesystem::path dir_;
    std::string path_;
};

bool CutterTakes(const std::string& record, const std::string& root = kRoot) {
    RecordStreams streams;
    // The constructor gets the root's start tag so that its namespace declarations are in scope
    // for the record. False means that the cutter declines, and the streams it may have filled by
    // then are thrown away.
    return StreamCutter(root).Read(record, streams);
}

std::string Visible(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        // Plain char may be signed; without the cast a byte such as C3 would be negative, count as
        // below 0x20 and be shown as a control character.
        const auto byte = static_cast<unsigned char>(c);
        // Newlines stay as they are, other control bytes become visible: a '\r' prints as \x0D.
        // Bytes of 0x80 and above pass through, so UTF-8 text remains readable.
        if (byte < 0x20 && c != '\n') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

struct Case {
    std::string record;
    // kRoot is defined above in the same translation unit and is thus initialised before the
    // tables that copy it at start-up.
    std::string root = kRoot;
};

// Neither argument is escaped, which is what lets the tables place broken mark-up inside an
// otherwise proper record.
std::string Stream(const std::string& content, const std::string& name = "s") {
    return "<record><stream name=\"" + name + "\">" + content + "</stream></record>";
}

// Records the cutter reads itself; the parser reads them the same.
const std::vector<Case> kTaken = {
    {"<record><stream name=\"customer\"><customer id=\"C-1\"><name><first>Mira</first></name>"
     "<email address=\"a@example.org\"/></customer></stream><stream name=\"orders\"><order "
     "number=\"A-1\"/><shipment "
     "order=\"A-1\"><tracking>HL</tracking></shipment></stream></record>"},
    {"<record/>"},
    {"<record a='1' b=\"2\"  ></record >"},
    {Stream("<a x = '1'\n\ty=\"2\" z='\"' w=\"'\"  >t</a\n>")},
    {Stream("<a>&amp;&lt;&gt;&quot;&apos;&#38;&#60;&#x41;&#x1F600;&#0065;&#xd;&#9;</a>")},
    {Stream("<a x=\"&amp;&lt;&gt;&quot;&apos;&#38;&#60;&#x41;&#9;&#10;&#13;\" y='a&#38;#38;b'/>")},
    {Stream("<a x=\"tab\there\nnewline\" y=\"a>b\">a>b ' \" ] ]] ]>]</a>")},
    {Stream("<a><![CDATA[<b> & ]] ]>]]><![CDATA[second]]><![CDATA[]]>x<![CDATA[y]]></a>")},
    {Stream("<a><!-- comment - with - hyphens --><!----><!---a--></a><!-- in the stream -->")},
    {"<record><!-- in the record --><?pi in record?><stream name=\"s\"><a/></stream></record>"},
    {Stream("<a><?pi?><?pi data here ?><?p-i.x\n multi\nline?><?pi  ?\?><?pi ?\?></a><?pi s?>")},
    {"<record>text in the record<stray x=\"1\"><in>x</in></stray>\n<stream name=\"s\">text "
     "in the stream<a/>between<b/>after</stream><other/></record>"},
    {"<record><stream><a/></stream><stream name=\"\"><a/></stream><stream name='s'/>"
     "<stream name=\"t\"></stream><stream name=\"u\"> <!-- --> text </stream></record>"},
    {"<record><stream name=\"a&amp;b&#x9;c\nd\te&#38;#38;\"><x/></stream><stream p:name=\"no\" "
     "xmlns:p=\"urn:p\" name=\"second\"><y/></stream><stream name=\"s\"><z/></stream><stream "
     "name=\"s\"><w/></stream></record>"},
    {"<record><stream name=\"&#xE9;t&#233;\xC3\xA9\"><a/></stream></record>"},
    {Stream("<a>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBB\xBF \x7F \xC2\x85 "
            "\xF4\x8F\xBF\xBF \xEF\xBF\xBD</a><b x=\"\xC3\xA9\xE2\x82\xAC\"><!--\xC3\xA9-->"
            "<![CDATA[\xE2\x82\xAC]]><?pi \xC3\xA9?></b>")},
    {Stream("<a><b><c><d/></c></b><b/><b></b></a><e/>")},
    // Namespaces: declared above the stream, on the root, undeclared again.
    {"<record xmlns:r=\"urn:r\" xmlns=\"urn:d\"><stream xmlns=\"\" xmlns:s=\"urn:s\" name=\"s\">"
     "<r:a s:x=\"1\" r:x=\"2\" x=\"3\"><s:b/><c/></r:a><d xmlns=\"urn:own\" xmlns:r=\"urn:r2\" "
     "r:y='1'/><e xmlns=\"\"/></stream></record>",
     "<records xmlns:c=\"urn:c\" xmlns:r=\"urn:root\" version='2'>"},
    {"<record><stream name=\"s\"><c:a xml:lang=\"en\" xml:space='preserve'><xml:b/></c:a>"
     "</stream></record>",
     "<records\n xmlns:c='urn:c'\n>"},
    {"<record xmlns=\"urn:d\"><stream name=\"s\"><a/></stream><p:stream xmlns:p=\"urn:p\" "
     "name=\"t\"><a/></p:stream><xml:stream name=\"u\"/></record>"},
    {"<record><stream name=\"s\" xmlns:p=\"urn:p\"><p:a xmlns:q=\"urn:q\" p:x=\"1\" q:x=\"2\">"
     "<q:b/></p:a><a xmlns:p=\"urn:other\"/></stream></record>",
     "<records xmlns:p=\"urn:root\" xmlns=\"urn:default\">"},
    {"<record xmlns=\"urn:d\"><stream xmlns=\"\" name=\"s\"><a/></stream></record>",
     "<records xmlns=\"urn:root\">"},
    {Stream("<a xmlns:p='urn:p>' xmlns:q='urn:a b' p:x='1' q:x='2'/>")},
    {Stream("<xmlns a=\"1\"/><_a.b-c x.y-z_=\"1\"/><A1/>")},
    // Lines that end in "\r\n" or '\r', which the parser reads as '\n' first.
    {"<record\r\n a='1'\r><stream\r\nname=\"a\r\nb\rc\r\r\nd&#13;\"\r\n><a\rx='1\r\n2\r3'\r\n>"
     "line\r\nnext\rlast\r\r\n<!--\r\nc\r--><![CDATA[\r\nd\r]]><?pi \r\ne\r?></a\r\n>\r\n"
     "</stream>\r\n</record\r>",
     "<records\r\n xmlns:p='urn:p'\r>"},
    {Stream("<a>\r</a><b>\r\n</b><c x='\r'/><d><![CDATA[\r]]></d>")},
    {"<record>\r\n<stream name=\"s\"><a x=\"a\r\nb\">line\r\nnext\rlast</a></stream></record>"},
};

// Records the parser reads, well-formed or not: what the cutter leaves to it.
const std::vector<Case> kLeft = {
    // Constructs the cutter does not handle.
    {Stream("<caf\xC3\xA9/>")},
    {Stream("<a caf\xC3\xA9=\"1\"/>")},
    {Stream("<p:a/>")},
    {Stream("<a p:x=\"1\"/>")},
    {Stream("<a xmlns:p=\"urn:a&amp;b\"/>")},
    {Stream("<a xmlns:p='urn:p&gt;'/>")},
    {Stream("<a xmlns:p=\"urn:a\tb\"/>")},
    {Stream("<a xmlns:p=\"urn:a\nb\"/>")},
    {Stream("<a xmlns:p=\"urn:a\rb\"/>")},
    {Stream("<a><?pi ?></a>")},
    {Stream("<a xmlns:p='urn:\"'/>")},
    {Stream("<a/>"), "<records xmlns:p=\"urn:a&amp;b\">"},
    {Stream("<a/>"), "<records a=\"1\" a=\"2\">"},
    {Stream("<a/>"), "<records a=\"<\">"},
    {Stream("<a xmlns:p=\"\"/>")},
    {Stream("<a xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>")},
    {Stream("<a xmlns:xml=\"urn:other\"/>")},
    {Stream("<a xmlns:xmlns=\"urn:x\"/>")},
    {Stream("<a xmlns:p=\"http://www.w3.org/XML/1998/namespace\"/>")},
    {Stream("<a xmlns=\"http://www.w3.org/2000/xmlns/\"/>")},
    {Stream("<xmlns:a/>")},
    {Stream("<a xmlns:p=\"urn:p\" xmlns:q=\"urn:p\" p:x=\"1\" q:x=\"2\"/>")},
    {Stream("<a:b:c/>")},
    {Stream("<a: x=\"1\"/>")},
    {Stream("<:a/>")},
    {Stream("<a>&nbsp;</a>")},
    {Stream("<a><?xml-stylesheet href=\"a\"?></a>")},
    {Stream("<a><?XmL x?></a>")},
    {Stream("<a><?p:i x?></a>")},
    {Stream([] {
        // The tags balance, so depth is what this case is about: with <record> and <stream> around
        // them, the innermost <n> is 212 elements deep.
        std::string nested;
        for (int i = 0; i < 210; ++i)
            nested += "<n>";
        for (int i = 0; i < 210; ++i)
            nested += "</n>";
        return nested;
    }())},
    {Stream([] {
        // The names a0 to a69 are distinct, so the record is well-formed and its number of
        // attributes is the reason for leaving it, not a duplicate.
        std::string many = "<a";
        for (int i = 0; i < 70; ++i)
            many += " a" + std::to_string(i) + "=\"1\"";
        return many + "/>";
    }())},
    {Stream([] {
        // The prefixes p0 to p39 are bound to urn:0 to urn:39, so neither a repeated prefix nor a
        // repeated URI plays a part; the number of declarations does.
        std::string declared = "<a";
        for (int i = 0; i < 40; ++i)
            declared += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
        return declared + "/>";
    }())},
    // Records that are not well-formed.
    {Stream("<a></b>")},
    {Stream("<a>]]></a>")},
    {Stream("<a><!-- a -- b --></a>")},
    {Stream("<a><!-- a ---></a>")},
    {Stream("<a x=\"<\"/>")},
    {Stream("<a x=\"&\"/>")},
    {Stream("<a>&</a>")},
    {Stream("<a>&amp</a>")},
    {Stream("<a>&#0;</a>")},
    {Stream("<a>&#x;</a>")},
    {Stream("<a>&#X41;</a>")},
    {Stream("<a>&#xD800;</a>")},
    {Stream("<a>&#xFFFE;</a>")},
    {Stream("<a>&#x110000;</a>")},
    {Stream("<a>&#99999999999;</a>")},
    {Stream("<a>\x01</a>")},
    {Stream("<a x=\"\x1F\"/>")},
    {Stream(std::string("<a>", 3) + std::string(1, '\0') + "</a>")},
    {Stream("<a>\xC3</a>")},
    {Stream("<a>\xC0\xAF</a>")},
    {Stream("<a>\xE0\x80\xAF</a>")},
    {Stream("<a>\xED\xA0\x80</a>")},
    {Stream("<a>\xEF\xBF\xBE</a>")},
    {Stream("<a>\xF4\x90\x80\x80</a>")},
    {Stream("<a>\xF8\x88\x80\x80\x80</a>")},
    {Stream("<a>\x80</a>")},
    {Stream("<a><!-- \x01 --></a>")},
    {Stream("<a><![CDATA[\xC3]]></a>")},
    {Stream("<a x=\"1\" x=\"2\"/>")},
    {Stream("<a xmlns:p=\"urn:a\" xmlns:p=\"urn:b\"/>")},
    {Stream("<a x=\"1\"y=\"2\"/>")},
    {Stream("<a x=1/>")},
    {Stream("<a x/>")},
    {Stream("<a/ >")},
    {Stream("< a/>")},
    {Stream("<a></a b>")},
    {Stream("<1a/>")},
    {Stream("<-a/>")},
    {Stream("<a><!DOCTYPE a></a>")},
    {Stream("<a><!ELEMENT a ANY></a>")},
    {Stream("<a><![CDATA[x]></a>")},
    {Stream("<a><?pi</a>")},
    {Stream("<a><?pi\x01?></a>")},
    {Stream("<a><?pi+x?></a>")},
    {Stream("<a><?xml version=\"1.0\"?></a>")},
    {"<record><stream name=\"s\"><a/></stream></record><extra/>"},
    {"<record><stream name=\"&bogus;\"><a/></stream></record>"},
};

TEST_F(StreamCutterTest, TheCutterReadsPlainRecordsAsTheParserDoes) {
    for (const Case& c : kTaken) {
        SCOPED_TRACE(Visible(c.root + c.record));
        // Without this check the comparison would prove little: had the cutter declined, Prepare
        // would have used the parser, and the parser would be compared with itself.
        EXPECT_TRUE(CutterTakes(c.record, c.root));
        const Both both = ReadBothWays(c.record, c.root);
        ASSERT_TRUE(both.split);
        // Two readings that fail with the same message also count as alike, so the absence of an
        // error is checked separately.
        EXPECT_EQ(both.cut.error, "");
        EXPECT_TRUE(ReadAlike(both));
    }
}

TEST_F(StreamCutterTest, WhatTheCutterLeavesToTheParserReadsAsBefore) {
    for (const Case& c : kLeft) {
        SCOPED_TRACE(Visible(c.root + c.record));
        // A construct the cutter wrongly took would often show no difference in the trees, so the
        // refusal is checked on its own. The comparison after it then confirms that Prepare passes
        // on the parser's result or error unchanged.
        EXPECT_FALSE(CutterTakes(c.record, c.root));
        const Both both = ReadBothWays(c.record, c.root);
        if (!both.split)
            continue; // the reader refused the file before any record was read
        EXPECT_TRUE(ReadAlike(both));
    }
}

// A document cut out of the record is its text as written, with the
// declarations in scope added to its root's start tag; the record's own
// end tag and what stands between documents stay out.
TEST_F(StreamCutterTest, DocumentsAreCutAsWrittenWithTheirDeclarations) {
    RecordStreams streams;
    ASSERT_TRUE(StreamCutter("<records xmlns:c=\"urn:c\" xmlns=\"urn:d\">")
                    .Read("<record xmlns:r='urn:r'><stream xmlns=\"\" name=\"s\"> <a x='1' >"
                          "<c:b/></a>between<r:d\n/><c:e xmlns:c=\"urn:own\"/></stream>"
                          "<stray/><stream xmlns='' name=\"t\"/></record>",
                          streams));
    ASSERT_EQ(streams.streams.size(), 2u);
    EXPECT_EQ(ToUtf8(streams.streams[0].first), "s");
    // Declarations are added from the nearest element outwards: stream, record, root. The stream's
    // xmlns="" hides the root's urn:d, so the latter is not written. In the third document the
    // element's own declaration of c keeps out the root's. The additions follow the last
    // attribute, so the blank before ">" in the first document and the newline before "/>" in the
    // second stay in place.
    EXPECT_EQ(streams.streams[0].second,
              (std::vector<std::string>{
                  "<a x='1' xmlns=\"\" xmlns:r=\"urn:r\" xmlns:c=\"urn:c\" ><c:b/></a>",
                  "<r:d xmlns=\"\" xmlns:r=\"urn:r\" xmlns:c=\"urn:c\"\n/>",
                  "<c:e xmlns:c=\"urn:own\" xmlns=\"\" xmlns:r=\"urn:r\"/>"}));
    EXPECT_EQ(ToUtf8(streams.streams[1].first), "t");
    // A stream without documents is kept under its name with an empty list.
    EXPECT_TRUE(streams.streams[1].second.empty());
    // The text "between" two documents is dropped without a problem being noted; the unknown
    // element is reported.
    EXPECT_EQ(streams.problems, (std::vector<std::string>{
                                    "<stray> in a record is not a <stream>; it was passed over"}));
}

// Random small records from the constructs above, broken ones among them:
// the cutter and the parser agree on every one.
class RecordGrammar {
public:
    // The same seed repeats the same records with the same standard library. The standard does not
    // fix how uniform_int_distribution maps the engine's numbers, so another library may generate
    // different ones.
    explicit RecordGrammar(unsigned seed) : random_(seed) {}

    std::string Record() {
        std::string out = "<record" + Attributes(0) + ">";
        const int children = Below(4);
        for (int i = 0; i < children; ++i) {
            if (Below(6) == 0)
                out += Misc();
            else
                out += StreamElement();
        }
        // About one record in 40 gets an end tag that does not match, to bring in errors at the
        // record's own level.
        return out + (Below(40) == 0 ? "</recor>" : "</record>");
    }

private:
    // Gives a number from 0 to n - 1, so n must be at least 1; with 0 the range would be 0 to -1,
    // which the distribution does not allow.
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    template <std::size_t N> const char* Pick(const char* const (&choices)[N]) {
        // The array's size is deduced from its type, and an entry listed more than once is picked
        // more often: "stream" fills three of the five places in kTags of StreamElement.
        return choices[Below(static_cast<int>(N))];
    }

    std::string StreamElement() {
        // Besides plain names there are an empty one, a missing one and a doubled one.
        // Attributes(1) can add a further "name", which makes another source of duplicates.
        static const char* const kNames[] = {
            " name=\"s\"",       " name=\"t\"",      " name=''",       "",
            " name=\"a&amp;b\"", " name=\"&#x41;\"", " name=\"x\ny\"", " name=\"s\" name=\"t\""};
        static const char* const kTags[] = {"stream", "stream", "stream", "p:stream", "other"};
        const std::string tag = Pick(kTags);
        std::string out = "<" + tag + Pick(kNames) + Attributes(1);
        if (Below(8) == 0)
            return out + "/>";
        out += ">";
        const int children = Below(4);
        for (int i = 0; i < children; ++i)
            out += Below(3) == 0 ? Misc() : Element(0);
        return out + "</" + tag + ">";
    }

    std::string Element(int depth) {
        // "1a" is not an XML name and "a:b:c" has too many colons. The prefixed tags are correct
        // or not depending on whether a root or an enclosing element happens to declare p, q or r.
        static const char* const kTags[] = {"a",  "b",   "p:a", "q:b",         "xml:x", "x-y.z",
                                            "_u", "r:c", "1a",  "caf\xC3\xA9", "a:b:c", "xmlns"};
        const std::string tag = Pick(kTags);
        std::string out = "<" + tag + Attributes(2);
        if (Below(4) == 0)
            return out + (Below(30) == 0 ? " />" : "/>");
        out += Below(10) == 0 ? " >" : ">";
        // Ends the recursion: elements at depths 0 to 3 may have children and those at depth 4
        // have none, so at most five nest inside a stream.
        const int children = depth > 3 ? 0 : Below(4);
        for (int i = 0; i < children; ++i)
            out += Below(2) == 0 ? Misc() : Element(depth + 1);
        static const char* const kEnds[] = {"", "", "", "", "", "", " ", "\n", "x"};
        const char* end = Pick(kEnds);
        // "x" is a marker and is not written: in about one case in nine the end tag names "a"
        // whatever was opened, which is an error unless the tag was "a" anyway. The other endings
        // are blanks after the name, as in "</b >", which XML allows.
        return out + "</" + (end[0] == 'x' ? std::string("a") : tag) + (end[0] == 'x' ? "" : end) +
               ">";
    }

    std::string Attributes(int level) {
        static const char* const kNames[] = {"id",        "name",    "p:id",    "q:id",     "xmlns",
                                             "xmlns:p",   "xmlns:q", "xmlns:r", "xml:lang", "r:id",
                                             "xmlns:xml", "a:",      "id"};
        // urn:p and urn:q are listed twice so that two prefixes are more often bound to one URI.
        // Attributes p:id and q:id on the same element are then duplicates by namespace although
        // their names differ.
        static const char* const kValues[] = {
            "1",     "",       "urn:p",  "urn:q",    "a&amp;b", "a<b",      "x\ny",  "&#9;",
            "'",     "&#38;",  "a&b",    "\xC3\xA9", "\x01",    "&#xD800;", "urn:p", "urn:q",
            "urn:r", "a\r\nb", "&quot;", "]]>",      "a\rb",    "\r"};
        std::string out;
        // Elements inside streams, at level 2, get up to three attributes; the record and its
        // direct child elements get at most one.
        const int count = Below(level == 2 ? 4 : 2);
        for (int i = 0; i < count; ++i) {
            static const char* const kSpaces[] = {" ", " ", " ", " ", "\n ", "\r\n", "\r", "\t"};
            // Leaving out the space joins the attribute to whatever stands before it: after
            // another attribute this breaks the record, after a tag name it makes a longer name.
            out += Below(25) == 0 ? "" : Pick(kSpaces);
            const char* value = Pick(kValues);
            const char quote = Below(3) == 0 ? '\'' : '"';
            out += Pick(kNames);
            out += Below(8) == 0 ? " = " : "=";
            out += quote;
            // A single quote within single quotes would end the value early, so the value is left
            // empty there. No value holds a plain double quote, so double quotes need no such
            // care.
            out += (quote == '\'' && value[0] == '\'') ? "" : value;
            out += quote;
        }
        return out;
    }

    std::string Misc() {
        static const char* const kPieces[] = {"text",
                                              " ",
                                              "\n",
                                              "\t",
                                              "&amp;",
                                              "&#38;",
                                              "&#x41;",
                                              "&#x1F600;",
                                              "&bogus;",
                                              "]]>",
                                              "]]",
                                              ">",
                                              "\xC3\xA9",
                                              "\xC3",
                                              "\r\n",
                                              "\x01",
                                              "&#0;",
                                              "<!--c-->",
                                              "<!-- a-b -->",
                                              "<!--a--b-->",
                                              "<!---->",
                                              "<!--->",
                                              "<![CDATA[x]]>",
                                              "<![CDATA[]]>",
                                              "<![CDATA[<&]]]]>",
                                              "<?pi?>",
                                              "<?pi data?>",
                                              "<?xml-x?>",
                                              "<?pi?data?>",
                                              "<?pi\x01?>",
                                              "<!DOCTYPE x>",
                                              "&lt;&gt;",
                                              "'\"",
                                              "\xEF\xBF\xBE",
                                              "&#X41;",
                                              "\r",
                                              "\r\r\n",
                                              "<!--\r-->",
                                              "<![CDATA[\r\n]]>"};
        std::string out;
        // Joins one to three pieces with nothing between them, so neighbours can combine: "]]" and
        // ">" make the forbidden "]]>", and "\r" followed by "\n" becomes a single line end.
        const int count = 1 + Below(3);
        for (int i = 0; i < count; ++i)
            out += Pick(kPieces);
        return out;
    }

    std::mt19937 random_;
};

TEST_F(StreamCutterTest, GeneratedRecordsReadTheSameBothWays) {
    static const char* const kRoots[] = {"<records>", "<records xmlns:p=\"urn:p\">",
                                         "<records xmlns:r='urn:r' xmlns=\"urn:d\">",
                                         "<records xmlns:q=\"urn:q\" a=\"&amp;\">"};
    // The fixed seed makes a failure repeatable; the trace shows the root and the record of the
    // failing round.
    RecordGrammar grammar(20261219);
    int taken = 0;
    int left = 0;
    for (int n = 0; n < 4000; ++n) {
        const std::string root = kRoots[n % 4];
        const std::string record = grammar.Record();
        SCOPED_TRACE(Visible(root + record));
        (CutterTakes(record, root) ? taken : left) += 1;
        const Both both = ReadBothWays(record, root);
        // A record that Next cannot split off has still been counted above as taken or left, but
        // there are no readings to compare.
        if (!both.split)
            continue;
        ASSERT_TRUE(ReadAlike(both));
    }
    // Both ways are exercised: the cutter takes some records and leaves others.
    EXPECT_GT(taken, 400);
    EXPECT_GT(left, 400);
}

// The records of the table, each with a few bytes replaced, dropped or
// repeated: mostly broken in ways no grammar lists, and the cutter must
// still take only what the parser takes, as the parser reads it.
TEST_F(StreamCutterTest, MutatedRecordsReadTheSameBothWays) {
    // The bytes lean towards mark-up characters, which change the structure, and lone bytes of
    // UTF-8 sequences, which break the encoding.
    static const char kBytes[] = "<>&;#x\"'=/!?-[]:ab \t\n\r\x01\x80\xC3\xA9\xEF";
    std::mt19937 random(17);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    int taken = 0;
    for (int n = 0; n < 3000; ++n) {
        // Going round the table by index gives each source nearly the same number of mutations,
        // whatever the random numbers are.
        const Case& source = kTaken[static_cast<std::size_t>(n) % kTaken.size()];
        std::string record = source.record;
        const std::size_t edits = 1 + below(3);
        // The length is tested again before each edit because an earlier one may have shortened
        // the record. "<record/>" has 9 bytes; after one removal it has 8 and is edited no
        // further. The position drawn next lies between 7 and the last byte.
        for (std::size_t e = 0; e < edits && record.size() > 8; ++e) {
            // Past "<record": the splitter finds the record by that name.
            const std::size_t at = 7 + below(record.size() - 7);
            switch (below(3)) {
            case 0:
                // sizeof also counts the literal's closing NUL, so one is taken off to keep that
                // byte out of the choice.
                record[at] = kBytes[below(sizeof kBytes - 1)];
                break;
            case 1:
                record.erase(at, 1);
                break;
            default:
                // Puts a copy of one to six bytes in front of themselves, which doubles a piece of
                // the record. Near the end substr returns fewer bytes instead of reading past it.
                record.insert(at, record.substr(at, 1 + below(6)));
                break;
            }
        }
        SCOPED_TRACE(Visible(source.root + record));
        taken += CutterTakes(record, source.root) ? 1 : 0;
        const Both both = ReadBothWays(record, source.root);
        if (!both.split)
            continue;
        ASSERT_TRUE(ReadAlike(both));
    }
    // If the cutter declined everything, the comparisons would pass with the parser on both sides;
    // this makes sure that it took part.
    EXPECT_GT(taken, 100);
}

// Next gives each record's text where the file's buffer holds it: records
// not yet read into their streams must stay whole while the reader goes on
// through later chunks, one of them larger than a chunk, and past the
// buffer's moves.
TEST_F(StreamCutterTest, RecordsGivenStayWholeWhileLaterOnesAreRead) {
    constexpr int kRecords = 4000;
    // The text follows from n alone, so the check below can build it again instead of storing it:
    // record 1 has 40 + 37 = 77 letters 'b'. Record 1500 gets 716800 bytes.
    const auto padding = [](int n) {
        return std::string(n == 1500 ? 700 * 1024 : 40 + (n * 37) % 600,
                           static_cast<char>('a' + n % 26));
    };
    {
        std::ofstream file(path_, std::ios::binary | std::ios::trunc);
        file << "<?xml version=\"1.0\"?>\n<records>\n";
        for (int n = 1; n <= kRecords; ++n)
            file << "<record><stream name=\"s\"><c n=\"" << n << "\">" << padding(n)
                 << "</c></stream></record>\n";
        file << "</records>\n";
    }
    RecordsReader reader(path_);
    ASSERT_EQ(reader.Error(), "");
    std::vector<MergeRecord> records;
    // The record is moved into the list and then replaced with a new one, so nothing left in the
    // moved-from object reaches the next call of Next.
    for (MergeRecord record; reader.Next(record); record = MergeRecord())
        records.push_back(std::move(record));
    // Must hold before the loop below, which finds record n at index n - 1; a lost record would
    // shift the rest or leave the index out of range.
    ASSERT_EQ(records.size(), static_cast<std::size_t>(kRecords));
    // Read last to first: the earliest records' buffers are the oldest.
    for (int n = kRecords; n >= 1; --n) {
        MergeRecord& record = records[static_cast<std::size_t>(n - 1)];
        // Runs after Next has reached the end of the file, so a record whose text was overwritten
        // or released in the meantime would come out wrong here.
        RecordsReader::Prepare(record);
        ASSERT_EQ(record.streams.size(), 1u) << n;
        ASSERT_EQ(record.streams[0].second.size(), 1u) << n;
        // No namespace is declared anywhere in the file, so nothing is added to the document and
        // its text can be compared byte by byte.
        EXPECT_EQ(record.streams[0].second[0],
                  "<c n=\"" + std::to_string(n) + "\">" + padding(n) + "</c>")
            << n;
        record = MergeRecord(); // its buffer may go now
    }
}

} // namespace
