// The command-line host's Windows facilities, white-box: declared encodings
// through the system's code pages, records in the ANSI code page, MSXML's
// well-formedness check, and the output file replaced in one step.
#include "tools/tessmark/OutputFile.h"
#include "tools/tessmark/TextDecoding.h"
#include "tools/tessmark/XmlCheck.h"
#include "tools/tessmark/win32/AnsiRecord.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tessmark::cli;

namespace {

// The body goes in byte for byte, so callers pass it already encoded in the code page that the
// declaration names.
std::string Declared(const std::string& encoding, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?><a>" + body + "</a>";
}

// Builds the expected text from the document with an empty body and inserts the body 4 units
// before its end, in front of the closing tag. The byte count serves as a UTF-16 index only
// because the rest is ASCII, one byte to one unit; the encoding name must therefore be ASCII too.
std::u16string DeclaredText(const std::string& encoding, const std::u16string& body) {
    return tessmark::ToUtf16(Declared(encoding, ""))
        .insert(Declared(encoding, "").size() - 4, body);
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

TEST(CliDecodingWin32Test, DeclaredCodePagesAndUnicodeForms) {
    // Inputs with NUL bytes carry their length, since a plain literal would stop at the first NUL.
    // 3D D8 00 DE read low byte first is D83D DE00, the pair for U+1F600. The UTF-32LE mark begins
    // with the UTF-16LE one, FF FE, so the longer mark has to be recognised first. Neither mark
    // appears in the expected text.
    const DecodeCase cases[] = {
        {"ISO-8859-1", Declared("ISO-8859-1", "Caf\xE9 \xA4"),
         DeclaredText("ISO-8859-1", u"Caf\u00E9 \u00A4")},
        {"windows-1252 in lower case", Declared("windows-1252", "\x80"),
         DeclaredText("windows-1252", u"\u20AC")},
        {"a numbered code page", Declared("cp1251", "\xC0"), DeclaredText("cp1251", u"\u0410")},
        {"Shift_JIS, two bytes a character", Declared("Shift_JIS", "\x93\xFA\x96\x7B"),
         DeclaredText("Shift_JIS", u"\u65E5\u672C")},
        {"UTF-16LE after its mark, a surrogate pair",
         std::string("\xFF\xFE<\0a\0>\0\x3D\xD8\x00\xDE", 12), u"<a>\U0001F600"},
        {"UTF-16BE without a mark", std::string("\0<\0a\0>", 6), u"<a>"},
        {"UTF-32LE after its mark", std::string("\xFF\xFE\0\0<\0\0\0\x00\xF6\x01\0", 12),
         u"<\U0001F600"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text;
        std::vector<std::string> notes;
        std::string error;
        EXPECT_TRUE(DecodeXmlText(c.bytes, text, notes, error)) << error;
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(notes, std::vector<std::string>{});
    }
}

struct RefusedCase {
    const char* name;
    std::string bytes;
    std::string error;
};

TEST(CliDecodingWin32Test, UnknownEncodingsAndInvalidBytesAreErrors) {
    const std::string shiftJis = Declared("Shift_JIS", "ab");
    // The offset counts from the start of the whole document: the declaration takes 42 bytes and
    // the opening tag 3, so "ab" stands at 45 and the bad byte at 47.
    const std::size_t badAt = shiftJis.find("ab") + 2;
    // In UTF-16 the offset counts from behind the mark: the lone DE00 is at byte 4 of the input
    // and is reported at 2. A high surrogate with nothing after it counts as a text cut short, and
    // that message gives no offset.
    const RefusedCase cases[] = {
        {"an encoding the system does not know", Declared("x-unknown", ""),
         "declares the encoding 'x-unknown', which this system cannot convert"},
        {"a byte no character starts with", Declared("Shift_JIS", std::string("ab\x85\x20", 4)),
         "byte offset " + std::to_string(badAt) + " is not valid Shift_JIS"},
        {"UTF-16 cut inside a surrogate pair", std::string("\xFF\xFE<\0\x3D\xD8", 6),
         "ends inside a character of UTF-16LE"},
        {"an unpaired low surrogate", std::string("\xFF\xFE<\0\x00\xDE", 6),
         "byte offset 2 is not valid UTF-16LE"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text;
        std::vector<std::string> notes;
        std::string error;
        EXPECT_FALSE(DecodeXmlText(c.bytes, text, notes, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(CliRecordsWin32Test, RecordsAreWrittenInTheAnsiCodePage) {
    if (GetACP() != 1252)
        GTEST_SKIP() << "written for code page 1252 (Wine's default locale)";
    // Starts as true so that the check below shows the call clearing the flag when nothing is
    // lost.
    bool replaced = true;
    EXPECT_EQ(ToAnsiCodePage("<a>Caf\xC3\xA9 \xE2\x82\xAC</a>", replaced), "<a>Caf\xE9 \x80</a>");
    EXPECT_FALSE(replaced);
    // U+2603 has no place in code page 1252: one question mark stands for its three UTF-8 bytes,
    // and the flag reports the loss.
    EXPECT_EQ(ToAnsiCodePage("<a>\xE2\x98\x83</a>", replaced), "<a>?</a>");
    EXPECT_TRUE(replaced);
}

// MSXML gives the reason, and the line and column where it knows them
// (Wine's MSXML knows neither: its reason is "error").
TEST(CliXmlCheckWin32Test, MsxmlSaysWhyATextIsNotWellFormed) {
    EXPECT_EQ(CheckWellFormed("<a><b/></a>"), std::nullopt);
    // A DTD inside the text has to be accepted and its entity resolved; a parser set to prohibit
    // DTDs would fail here.
    EXPECT_EQ(CheckWellFormed("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), std::nullopt);
    for (const char* text :
         {"<a>\n  <b>\n</a>", "<a>&undeclared;</a>", "<a b='1' b='2'/>", "<a>"}) {
        SCOPED_TRACE(text);
        const std::optional<XmlProblem> problem = CheckWellFormed(text);
        ASSERT_TRUE(problem);
        EXPECT_FALSE(problem->cause.empty());
        EXPECT_GE(problem->line, 0);
        EXPECT_GE(problem->column, 0);
    }
    const std::optional<XmlProblem> empty = CheckWellFormed("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->At("x.xml"), "x.xml: the text is empty");
}

// Each test gets an empty folder of its own, named after the process so that programs running side
// by side do not meet; Names then shows exactly what a write left there.
class CliOutputFileWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH + 1] = {};
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, folder), 0u);
        // GetTempPathW ends its result with a backslash and this name ends with one too, so file
        // names are appended directly.
        folder_ = tessmark::ToUtf8(reinterpret_cast<const char16_t*>(folder)) + "tessmark-out-" +
                  std::to_string(GetCurrentProcessId()) + "\\";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder_).c_str(), nullptr));
    }
    void TearDown() override {
        // RemoveDirectoryW takes only an empty folder, so the files go first.
        for (const std::string& name : Names())
            DeleteFileW(Wide(folder_ + name).c_str());
        RemoveDirectoryW(Wide(folder_).c_str());
    }

    static std::wstring Wide(const std::string& utf8) {
        const std::u16string text = tessmark::ToUtf16(utf8);
        return std::wstring(text.begin(), text.end());
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        WIN32_FIND_DATAW found;
        const HANDLE search = FindFirstFileW(Wide(folder_ + "*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            const std::string name =
                tessmark::ToUtf8(reinterpret_cast<const char16_t*>(found.cFileName));
            if (name != "." && name != "..")
                names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }
    std::string Content(const std::string& name) const {
        // Binary, or the stream would turn CR LF into LF and hide a translation by the writer. A
        // missing file reads as an empty string.
        std::ifstream in(Wide(folder_ + name).c_str(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    std::string folder_;
};

TEST_F(CliOutputFileWin32Test, WritesANewFileAndReplacesAnOldOneWhole) {
    std::string error;
    // The length 8 takes in the literal's own terminator: seven characters and a closing NUL. A
    // writer that stopped at a NUL would be caught.
    const std::string bytes("a\nb\r\n\0c", 8); // as they are: no CR LF translation
    ASSERT_TRUE(WriteFileWhole(folder_ + "out.txt", bytes, error)) << error;
    EXPECT_EQ(Content("out.txt"), bytes);
    // Shorter than the 8 bytes before it, so a leftover tail of the old content would show.
    ASSERT_TRUE(WriteFileWhole(folder_ + "out.txt", "new", error)) << error;
    EXPECT_EQ(Content("out.txt"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.txt"}); // no temporary file left
}

TEST_F(CliOutputFileWin32Test, ADeviceIsWrittenInPlaceNotReplaced) {
    std::string error;
    EXPECT_TRUE(WriteFileWhole("NUL", "x", error)) << error;
    const std::string named = folder_ + "NUL"; // the device, in any folder
    EXPECT_TRUE(WriteFileWhole(named, "x", error)) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{}) << "no temporary file beside it";
}

TEST_F(CliOutputFileWin32Test, AMissingFolderIsAnErrorThatNamesThePath) {
    std::string error;
    const std::string path = folder_ + "missing\\out.txt";
    EXPECT_FALSE(WriteFileWhole(path, "x", error));
    // rfind at position 0 tests for a prefix; the reason after the colon is not compared.
    EXPECT_EQ(error.rfind("cannot create a file beside '" + path + "': ", 0), 0u) << error;
    EXPECT_EQ(Names(), std::vector<std::string>{});
}

} // namespace
