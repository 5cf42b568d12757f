// Argument handling of the ITaggedText operations, through the binary interface.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <gtest/gtest.h>

using testkit::RecordingSink;

namespace {

// Calls the component's operations with null, empty and ordinary arguments and checks the result
// codes together with what was, or was not, written or called back. SetUp loads the module and
// creates a component for each test, and its fatal assertions keep a test body from running on a
// null component. The module is declared before the component, so the component is released while
// the module's code is still loaded.
class ComponentEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
    }
    tessmark::Module module{testkit::ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
};

TEST_F(ComponentEntryTest, ValidateMarkupRejectsNullArgumentsWithoutWritingResult) {
    // The start value differs from the 0 that a completed call writes, so a rejected call that
    // touched it would show.
    std::int32_t result = 7;
    EXPECT_EQ(component->ValidateMarkup(nullptr, &result), E_INVALIDARG);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(component->ValidateMarkup(u"<?xml version=\"1.0\"?><a/>", nullptr), E_INVALIDARG);
}

TEST_F(ComponentEntryTest, ValidateMarkupZeroesResult) {
    for (const char16_t* text : {u"plain text", u"<?xml version=\"1.0\"?><a/>", u""}) {
        std::int32_t result = 7;
        EXPECT_GE(component->ValidateMarkup(text, &result), 0);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(ComponentEntryTest, ResolveWithNullMarkupIsFalseAndCallsNoSink) {
    RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(u"C:\\a\\b.doc", nullptr, 0, &sink), S_FALSE);
    EXPECT_EQ(component->ResolveTaggedText(nullptr, nullptr, 1, &sink), S_FALSE);
    EXPECT_TRUE(sink.Calls().empty());
    EXPECT_EQ(sink.ReferenceCalls(), 0);
}

TEST_F(ComponentEntryTest, SetSourceDataProviderRejectsNull) {
    testkit::ScriptedProvider provider;
    EXPECT_EQ(component->SetSourceDataProvider(nullptr), E_INVALIDARG);
    EXPECT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    EXPECT_EQ(component->SetSourceDataProvider(nullptr), E_INVALIDARG);
    EXPECT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    EXPECT_EQ(provider.ReferenceCalls(), 0) << "the provider is borrowed";
}

} // namespace
