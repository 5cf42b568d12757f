// The time texts of the field elements and their failures.
#include "Tessmark/FieldFormat.h"

#include "kit/DatedFile.h"

#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

using namespace tessmark;

namespace {

// Checks the field time texts for files, for the present moment and for given local times, along
// with their error codes. File texts are compared with those of a DatedFile, and FormatLocalTime
// with what strftime writes for the same fields. Ascii and Strftime widen byte by byte, which is
// right only for ASCII text.
std::u16string Ascii(const char* text) {
    return std::u16string(text, text + std::strlen(text));
}

TEST(FieldFormatTest, NullArgumentsAreInvalid) {
    char16_t out[kFormattedTimeSize];
    EXPECT_EQ(FormatCurrentTime(nullptr), E_INVALIDARG);
    EXPECT_EQ(FormatCurrentDate(nullptr), E_INVALIDARG);
    // Just one argument is null in each of these calls, so each check is tested by itself.
    EXPECT_EQ(FormatFileModified(nullptr, out), E_INVALIDARG);
    EXPECT_EQ(FormatFileModified(u"/tmp", nullptr), E_INVALIDARG);
    EXPECT_EQ(FormatFileCreated(nullptr, out), E_INVALIDARG);
    EXPECT_EQ(FormatFileCreated(u"/tmp", nullptr), E_INVALIDARG);
}

TEST(FieldFormatTest, MissingFileFailsAndLeavesTheOutputAlone) {
    // Both failing calls share this buffer, so a write by either one shows in the final
    // comparison.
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
    // There is no expected creation text to compare with, so it only has to be non-empty.
    EXPECT_FALSE(std::u16string(out).empty());

    EXPECT_EQ(FormatCurrentTime(out), S_OK);
    // The clock moves on between calls, so lengths are compared instead of texts; the date text
    // must be the longer one.
    const std::size_t timeLength = std::u16string(out).size();
    EXPECT_GT(timeLength, 0u);
    EXPECT_EQ(FormatCurrentDate(out), S_OK);
    EXPECT_GT(std::u16string(out).size(), timeLength);
}

// What strftime itself writes for `local`, as UTF-16 (the tests run in a
// locale whose time texts are ASCII).
std::u16string Strftime(const std::tm& local, const char* format) {
    char narrow[kFormattedTimeSize];
    // The length leaves out the terminator and is 0 when the text does not fit.
    const std::size_t length = std::strftime(narrow, sizeof narrow, format, &local);
    return std::u16string(narrow, narrow + length);
}

// The thread remembers the texts it formatted; one remembered for a local
// time is never handed out for another, whichever field tells them apart,
// nor for another format, and a text formatted again after others took its
// place reads the same.
TEST(FieldFormatTest, EachLocalTimeGetsItsOwnText) {
    // strftime prints the fields as given without normalizing them, so the weekday and the day of
    // the year are filled in by hand to match the date.
    std::tm base{};
    base.tm_year = 124; // 2024-03-02, a Saturday, 10:20:30
    base.tm_mon = 2;
    base.tm_mday = 2;
    base.tm_wday = 6;
    base.tm_yday = 61;
    base.tm_hour = 10;
    base.tm_min = 20;
    base.tm_sec = 30;
    struct Case {
        const char* name;
        void (*change)(std::tm&);
        const char* format;
    };
    // The first two entries share one time and differ only in format. The others change a single
    // field, even where no real date results: 2 March 2024 as a Sunday still has to give its own
    // text, which it would not if the weekday were left out when remembered texts are matched.
    const Case cases[] = {
        {"time", [](std::tm&) {}, "%X"},
        {"date and time", [](std::tm&) {}, "%c"},
        {"a second later", [](std::tm& t) { ++t.tm_sec; }, "%X"},
        {"a second later, date", [](std::tm& t) { ++t.tm_sec; }, "%c"},
        {"a minute later", [](std::tm& t) { ++t.tm_min; }, "%X"},
        {"an hour later", [](std::tm& t) { ++t.tm_hour; }, "%c"},
        {"another weekday", [](std::tm& t) { t.tm_wday = 0; }, "%c"},
        {"another day", [](std::tm& t) { ++t.tm_mday; }, "%c"},
        {"another month", [](std::tm& t) { ++t.tm_mon; }, "%c"},
        {"another year", [](std::tm& t) { ++t.tm_year; }, "%c"},
    };
    // The second round asks for each text again after the other cases have been formatted in
    // between.
    for (int round = 0; round < 2; ++round) {
        for (const Case& each : cases) {
            // A fresh copy each time keeps the changes from adding up: "a second later" is always
            // 31 seconds, never 32.
            std::tm local = base;
            each.change(local);
            char16_t out[kFormattedTimeSize];
            ASSERT_EQ(FormatLocalTime(local, each.format, out), S_OK) << each.name;
            EXPECT_EQ(std::u16string(out), Strftime(local, each.format))
                << each.name << ", round " << round;
        }
    }
}

TEST(FieldFormatTest, LocalTimeNeedsAFormatAndRoom) {
    const std::tm local{};
    char16_t out[kFormattedTimeSize];
    EXPECT_EQ(FormatLocalTime(local, nullptr, out), E_INVALIDARG);
    EXPECT_EQ(FormatLocalTime(local, "%X", nullptr), E_INVALIDARG);
}

} // namespace
