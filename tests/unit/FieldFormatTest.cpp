// The time texts of the field elements and their failures.
#include "Tessmark/FieldFormat.h"

#include "kit/DatedFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace tessmark;

namespace {

std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

TEST(FieldFormatTest, NullArgumentsAreInvalid) {
    char16_t out[kFormattedTimeSize];
    EXPECT_EQ(FormatCurrentTime(nullptr), E_INVALIDARG);
    EXPECT_EQ(FormatCurrentDate(nullptr), E_INVALIDARG);
    EXPECT_EQ(FormatFileModified(nullptr, out), E_INVALIDARG);
    EXPECT_EQ(FormatFileModified(u"/tmp", nullptr), E_INVALIDARG);
    EXPECT_EQ(FormatFileCreated(nullptr, out), E_INVALIDARG);
    EXPECT_EQ(FormatFileCreated(u"/tmp", nullptr), E_INVALIDARG);
}

TEST(FieldFormatTest, MissingFileFailsAndLeavesTheOutputAlone) {
    char16_t out[kFormattedTimeSize] = u"untouched";
    EXPECT_EQ(FormatFileModified(u"/nonexistent/tessmark/file", out), E_FAIL);
    EXPECT_EQ(FormatFileCreated(u"/nonexistent/tessmark/file", out), E_FAIL);
    EXPECT_EQ(std::u16string(out), u"untouched");
}

TEST(FieldFormatTest, FormatsWithTheLocalTime) {
    const testkit::DatedFile file(946684800); // 2000-01-01T00:00:00Z
    ASSERT_FALSE(file.Path().empty());
    char16_t out[kFormattedTimeSize];
    const std::u16string path = Ascii(file.Path().c_str());
    EXPECT_EQ(FormatFileModified(path.c_str(), out), S_OK);
    EXPECT_EQ(std::u16string(out), file.ModifiedText());
    EXPECT_EQ(FormatFileCreated(path.c_str(), out), S_OK);
    EXPECT_FALSE(std::u16string(out).empty());

    EXPECT_EQ(FormatCurrentTime(out), S_OK);
    const std::size_t timeLength = std::u16string(out).size();
    EXPECT_GT(timeLength, 0u);
    EXPECT_EQ(FormatCurrentDate(out), S_OK);
    EXPECT_GT(std::u16string(out).size(), timeLength);
}

} // namespace
