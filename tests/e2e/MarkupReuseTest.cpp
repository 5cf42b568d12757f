// The same mark-up text resolved again is not parsed again, but it is still
// rendered afresh: fields, mode, document path and look-ups are those of the
// call, and a check of other text in between changes nothing.
#include "kit/DatedFile.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs mark-up repeatedly through one component per test and compares the plain text of each call,
// so that anything wrongly carried over shows as a difference. SetUp loads the module, makes the
// component and gives it the provider, which a test may fill with records later. Resolve collects
// into a new sink each time, so only the component and the provider link one call to the next.
class MarkupReuseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
        component->SetSourceDataProvider(&provider);
    }

    std::u16string Resolve(const char16_t* markup, const char16_t* docPath, std::int32_t mode = 0) {
        testkit::RecordingSink sink;
        EXPECT_EQ(component->ResolveTaggedText(docPath, markup, mode, &sink), S_OK);
        return sink.PlainText();
    }

    // Members are destroyed in reverse order, so the component goes before the provider whose
    // address it was given and before the module it was made from.
    tessmark::Module module{testkit::ModulePath()};
    tessmark::MemoryProvider provider;
    tessmark::ComPtr<ITaggedText> component;
};

TEST_F(MarkupReuseTest, FieldsAreComputedAfreshEachTime) {
    testkit::DatedFile first(1000000000);
    testkit::DatedFile second(1500000000);
    ASSERT_FALSE(first.Path().empty());
    ASSERT_FALSE(second.Path().empty());
    const std::u16string firstPath = tessmark::ToUtf16(first.Path());
    const std::u16string secondPath = tessmark::ToUtf16(second.Path());
    const char16_t* markup = u"<body><lastmodified/></body>";
    EXPECT_EQ(Resolve(markup, firstPath.c_str()), first.ModifiedText());
    EXPECT_EQ(Resolve(markup, secondPath.c_str()), second.ModifiedText());
    EXPECT_EQ(Resolve(markup, nullptr, 1), u"Last Modified");
    // The caption call just before passed a null path as well, yet the path of the second file
    // still applies here.
    EXPECT_EQ(Resolve(markup, nullptr), second.ModifiedText()) << "the path kept from before";
}

TEST_F(MarkupReuseTest, ACheckOfOtherTextInBetweenChangesNothing) {
    provider.ServeRecords(u"s", {"<r>v</r>"});
    const char16_t* markup = u"<body>a<intstgxml stream=\"s\" select=\"/r\"/><p/>b</body>";
    // The "v" is the text of the record that /r selects, and the line break stands for <p/>.
    EXPECT_EQ(Resolve(markup, nullptr), u"av\nb");
    std::int32_t result = 0;
    EXPECT_EQ(component->ValidateMarkup(u"<?xml version=\"1.0\"?><other>x</other>", &result), S_OK);
    EXPECT_EQ(Resolve(markup, nullptr), u"av\nb");
    EXPECT_EQ(component->ValidateMarkup(u"<?xml version=\"1.0\"?><broken>", &result), S_FALSE);
    EXPECT_EQ(Resolve(markup, nullptr), u"av\nb");
    EXPECT_EQ(Resolve(u"<body>other</body>", nullptr), u"other");
    EXPECT_EQ(Resolve(markup, nullptr), u"av\nb");
}

TEST_F(MarkupReuseTest, MarkupThatDidNotParseStillWritesNothing) {
    testkit::RecordingSink sink;
    // Both rounds share the sink, so it must still be empty after the second, when the failed text
    // is met again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body>", 0, &sink), S_OK);
        EXPECT_TRUE(sink.Calls().empty()) << "round " << round;
    }
}

} // namespace
