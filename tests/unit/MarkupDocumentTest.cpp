// The component's one mark-up document, and raised DOM errors ending the call.
#include "Tessmark/Tessmark.h"
#include "kit/LinkedModule.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace tessmark;

using namespace testkit;

namespace {

// A new component for each test, so no document exists until a call in that test creates one.
tessmark::ComPtr<ITaggedText> Create() {
    return testkit::NewComponent(testkit::LinkedModule());
}

// The cast down gives access to MarkupDocument() on the concrete class. The reference is good only
// while the given pointer keeps the component alive.
TaggedTextComponent& Component(const tessmark::ComPtr<ITaggedText>& text) {
    return *static_cast<TaggedTextComponent*>(text.get());
}

TEST(MarkupDocumentTest, ValidateCreatesTheDocumentOnlyPastTheDeclarationTest) {
    tessmark::ComPtr<ITaggedText> text = Create();
    std::int32_t result = 0;
    EXPECT_EQ(text->ValidateMarkup(u"plain", &result), S_FALSE);
    EXPECT_EQ(Component(text).MarkupDocument(), nullptr) << "no declaration: nothing created";
    // The unclosed element gives S_FALSE just as the plain text did, but this text has a
    // declaration and gets as far as the parser, which needs the document.
    EXPECT_EQ(text->ValidateMarkup(u"<?xml version=\"1.0\"?><a>", &result), S_FALSE);
    const xmldom::XmlDocument* created = Component(text).MarkupDocument();
    ASSERT_NE(created, nullptr);

    RecordingSink sink;
    EXPECT_EQ(text->ResolveTaggedText(nullptr, u"<body>x</body>", 0, &sink), S_OK);
    EXPECT_EQ(text->ValidateMarkup(u"<?xml version=\"1.0\"?><a/>", &result), S_OK);
    EXPECT_EQ(Component(text).MarkupDocument(), created) << "later calls reuse the document";
}

TEST(MarkupDocumentTest, ResolveCreatesTheDocumentToo) {
    tessmark::ComPtr<ITaggedText> text = Create();
    RecordingSink sink;
    // Text that is no mark-up is still a success and writes nothing to the sink, not even a
    // beginning. The document is created all the same.
    EXPECT_EQ(text->ResolveTaggedText(nullptr, u"not mark-up", 0, &sink), S_OK);
    EXPECT_TRUE(sink.Calls().empty());
    const xmldom::XmlDocument* created = Component(text).MarkupDocument();
    ASSERT_NE(created, nullptr);
    std::int32_t result = 0;
    EXPECT_EQ(text->ValidateMarkup(u"<?xml version=\"1.0\"?><a/>", &result), S_OK);
    EXPECT_EQ(Component(text).MarkupDocument(), created);
}

TEST(MarkupDocumentTest, EachCallStartsInItsOwnModeWithNoBodyStyle) {
    tessmark::ComPtr<ITaggedText> text = Create();
    RecordingSink sink;
    const char16_t* markup = u"<body style=\"S\"><intstgxml select=\"/a/b\" alt=\"-\"/></body>";
    EXPECT_EQ(text->ResolveTaggedText(nullptr, markup, 1, &sink), S_OK);
    // With 1 the look-up writes b, the last part of its path /a/b, in the body's style S. With 0,
    // further down, the same look-up writes its alternative text instead.
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"b", u"S")})) << "caption mode";
    // A null mark-up ends the call early with S_FALSE. The call after it would show any mode or
    // style left over from these two.
    EXPECT_EQ(text->ResolveTaggedText(nullptr, nullptr, 1, &sink), S_FALSE);
    sink.Clear();
    EXPECT_EQ(text->ResolveTaggedText(
                  nullptr, u"<body><intstgxml select=\"/a/b\" alt=\"-\"/>t</body>", 0, &sink),
              S_OK);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"-"), Text(u"t")}))
        << "values again, and the earlier call's body style is gone";
}

// Fails the named DOM operation with E_OUTOFMEMORY once `passes` calls of
// it have gone through.
const char* failingOperation = nullptr;
int passes = 0;
// Operations other than the named one pass, and everything passes while failingOperation is null.
HRESULT FailNamed(const char* operation) {
    if (!failingOperation || std::strcmp(operation, failingOperation) != 0)
        return S_OK;
    // The test comes before the decrement: with passes at 1 the first call sees 1 and succeeds,
    // the second sees 0 and fails. Later calls see negative values and go on failing.
    return passes-- > 0 ? S_OK : E_OUTOFMEMORY;
}

class DomFailureTest : public ::testing::Test {
protected:
    // The hook does nothing until a test sets failingOperation, so components can be created
    // normally first.
    void SetUp() override { xmldom::SetFaultHookForTesting(FailNamed); }
    // Runs after a failed assertion as well, which keeps the hook and its globals from reaching
    // into later tests.
    void TearDown() override {
        xmldom::SetFaultHookForTesting(nullptr);
        failingOperation = nullptr;
        passes = 0;
    }
};

TEST_F(DomFailureTest, RaisedErrorAbandonsTheResolutionWithItsCode) {
    tessmark::ComPtr<ITaggedText> text = Create();
    RecordingSink sink;
    failingOperation = "nodeName";
    passes = 1; // the body's name passes, the p's fails
    EXPECT_EQ(text->ResolveTaggedText(nullptr, u"<body>a<p/>b</body>", 0, &sink), E_OUTOFMEMORY);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"a")}))
        << "what the sink received stays written; nothing after the failure";

    // With no operation named the hook lets everything through, whatever value passes has counted
    // down to.
    failingOperation = nullptr;
    sink.Clear();
    EXPECT_EQ(text->ResolveTaggedText(nullptr, u"<body>a<p/>b</body>", 0, &sink), S_OK)
        << "the component is usable afterwards";
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"a"), Paragraph(), Text(u"b")}));
}

TEST_F(DomFailureTest, CreationFailureIsReturnedAndRetriedNextCall) {
    tessmark::ComPtr<ITaggedText> text = Create();
    // A start value other than 0 shows that the failing call wrote the result.
    std::int32_t result = 7;
    failingOperation = "CreateXmlDocument";
    EXPECT_EQ(text->ValidateMarkup(u"<?xml version=\"1.0\"?><a/>", &result), E_OUTOFMEMORY);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Component(text).MarkupDocument(), nullptr);
    failingOperation = nullptr;
    EXPECT_EQ(text->ValidateMarkup(u"<?xml version=\"1.0\"?><a/>", &result), S_OK);
}

TEST_F(DomFailureTest, FailingXmlReadOfAnUnrecognisedElementWritesTheFallback) {
    tessmark::ComPtr<ITaggedText> text = Create();
    RecordingSink sink;
    // passes is 0 here, so the very first read fails. Unlike a failing nodeName this does not end
    // the call: the element is written as <, its name and />, and the walk goes on to its child
    // text w.
    failingOperation = "xml";
    EXPECT_EQ(text->ResolveTaggedText(nullptr, u"<body><b>w</b></body>", 0, &sink), S_OK);
    EXPECT_EQ(sink.Calls(),
              (std::vector{Begin(), Text(u"<"), Text(u"b"), Text(u"/>"), Text(u"w")}));
}

} // namespace
