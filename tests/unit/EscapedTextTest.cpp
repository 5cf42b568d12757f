// The log's escaping of names from outside: control characters spelled out,
// everything else as it is.
#include "diagnostics/EscapedText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs WriteEscaped on a memory stream and compares the bytes it wrote with the expected text of
// each case. Escaped turns the stream's output into a string, and the parameterized test calls it
// once per case. The cases cover control characters, valid UTF-8 and broken UTF-8.
std::string Escaped(std::string_view text) {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    EXPECT_NE(file, nullptr);
    if (!file)
        return {};
    diagnostics::WriteEscaped(file, text);
    // The buffer and its size are only final once the stream is closed, and the buffer then
    // belongs to the caller, who must free it.
    std::fclose(file);
    // Built with the size, so a zero byte written raw would be kept and fail the comparison.
    std::string out(buffer, size);
    std::free(buffer);
    return out;
}

struct EscapeCase {
    const char* name;
    // A std::string, since the Nul case holds a zero byte that would end a C string early.
    std::string text;
    std::string written;
};

class EscapedTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapedTextTest, Writes) {
    EXPECT_EQ(Escaped(GetParam().text), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EscapedTextTest,
    ::testing::Values(EscapeCase{"Plain", "Corvane.Letters.1", "Corvane.Letters.1"},
                      EscapeCase{"Empty", "", ""},
                      EscapeCase{"TerminalEscape", "A\x1b]0;owned\x07Z", "A\\x1b]0;owned\\x07Z"},
                      EscapeCase{"ClearScreen", "\x1b[2J\x1b[H", "\\x1b[2J\\x1b[H"},
                      EscapeCase{"LineBreaksAndTab", "a\r\nb\tc", "a\\x0d\\x0ab\\x09c"},
                      EscapeCase{"Nul", std::string("a\0b", 3), "a\\x00b"},
                      EscapeCase{"Delete", "a\x7f", "a\\x7f"},
                      // U+009B is the one-character control sequence introducer.
                      EscapeCase{"C1Controls",
                                 "a\xC2\x9B"
                                 "2J\xC2\x85",
                                 "a\\u009b2J\\u0085"},
                      // The ends of the control ranges, and the characters
                      // just past them.
                      EscapeCase{"LastC0AndSpace", "\x1f ~", "\\x1f ~"},
                      EscapeCase{"FirstC1", "a\xC2\x80", "a\\u0080"},
                      EscapeCase{"LastC1", "a\xC2\x9F", "a\\u009f"},
                      EscapeCase{"NoBreakSpaceStays", "a\xC2\xA0", "a\xC2\xA0"},
                      EscapeCase{"NonAsciiStays", "C\xC3\xB3rvane \xE2\x82\xAC \xF0\x9F\x98\x80",
                                 "C\xC3\xB3rvane \xE2\x82\xAC \xF0\x9F\x98\x80"},
                      EscapeCase{"LoneBytes",
                                 "a\x9B"
                                 "b\xFF",
                                 "a\\x9bb\\xff"},
                      EscapeCase{"CutSequence", "a\xE2\x82", "a\\xe2\\x82"},
                      EscapeCase{"OverlongAndSurrogate", "\xC0\x9B\xED\xA0\x80",
                                 "\\xc0\\x9b\\xed\\xa0\\x80"},
                      EscapeCase{"BackslashStays", "a\\x1b", "a\\x1b"}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

} // namespace
