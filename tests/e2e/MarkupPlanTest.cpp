// Mark-up resolved again runs what its first resolution compiled: whatever
// the mode and the sink of a later call, it writes and returns what the first
// resolution of the same text writes and returns on a component that never
// saw it.
#include "kit/DatedFile.h"
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace testkit;

namespace {

// Compares repeated resolutions of one mark-up text with first resolutions of it. The fixture
// supplies the module, a provider with the streams "s" and "other", and the path of a dated file
// as the document path. Create makes a component tied to that provider, and Resolve runs one Call
// on it and returns an Outcome. The main test sets a reused component against a fresh one; the
// others cover the clock, a sink that calls back into the component, and the output bound.
constexpr std::int32_t kValues = 0;
constexpr std::int32_t kCaptions = 1;

// One call: the mode and, when set, the sink's answer to one text.
struct Call {
    std::int32_t mode;
    std::optional<std::u16string> failText;
    // Used only when failText is set, and E_FAIL where a row leaves it out.
    HRESULT failCode = E_FAIL;
};

// Both parts are compared, since two calls may return the same code after writing different texts.
struct Outcome {
    HRESULT result;
    std::vector<SinkCall> calls;
};

class MarkupPlanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        ASSERT_FALSE(dated.Path().empty());
        docPath = tessmark::ToUtf16(dated.Path());
        // The first record has two v elements, so "/r/v" writes "one" and then "two" as separate
        // texts; the second record has none.
        provider.ServeRecords(u"s", {"<r a=\"1\"><v>one</v><v>two</v></r>", "<r><w>w</w></r>"});
        provider.ServeRecords(u"other", {"<r a=\"attr\"/>"});
    }

    // A null component is returned as it is, so callers assert before they use it. The components
    // of a test share one provider and therefore see the same data.
    tessmark::ComPtr<ITaggedText> Create() {
        tessmark::ComPtr<ITaggedText> component = testkit::NewComponent(module);
        if (component)
            component->SetSourceDataProvider(&provider);
        return component;
    }

    // Each call gets a new sink, armed before the resolution starts, so neither recorded calls nor
    // a refusal carry over from one call to the next.
    Outcome Resolve(ITaggedText& component, const char16_t* markup, const Call& call) {
        RecordingSink sink;
        if (call.failText)
            sink.FailText(*call.failText, call.failCode);
        const HRESULT result =
            component.ResolveTaggedText(docPath.c_str(), markup, call.mode, &sink);
        EXPECT_EQ(sink.Promises().Broken(), std::vector<std::string>{});
        return {result, sink.Calls()};
    }

    tessmark::Module module{testkit::ModulePath()};
    tessmark::MemoryProvider provider;
    testkit::DatedFile dated{1000000000};
    std::u16string docPath;
};

TEST_F(MarkupPlanTest, EveryLaterCallWritesWhatAFirstResolutionWrites) {
    // No outputs are listed, because the fresh component supplies them. The texts cover nested and
    // empty bodies, fields with children, comments and CDATA, look-ups that answer, miss or fail,
    // roots other than body, and text that is no mark-up at all.
    const char16_t* const markups[] = {
        u"<body style=\"L\"><p style=\"H\">Head</p>a<body style=\"S\"/>b"
        u"<x style=\"U\">u<p/></x>c<body/>d</body>",
        u"<body><docname>kid</docname><docpath style=\"P\">k2</docpath><p>in p</p>after</body>",
        u"<body><em>really</em><!--note--><?pi data?><![CDATA[a < b & c]]>"
        u"<a><b><c>deep</c></b></a></body>",
        u"<body><intstgxml stream=\"s\" select=\"/r/v\" alt=\"none\"/>"
        u"<intstgxml stream=\"s\" select=\"/r/missing\" alt=\"alt\"/>"
        u"<intstgxml stream=\"s\" select=\"/r/missing\" alt=\"\"/>"
        u"<intstgxml stream=\"s\" select=\"r/v\" alt=\"relative\"/>"
        u"<intstgxml stream=\"other\" select=\"/r/@a\" style=\"St\"/>"
        u"<intstgxml stream=\"s\" select=\"/r/[\" alt=\"bad\"/>"
        u"<intstgxml stream=\"s\">kid</intstgxml>after"
        u"<intstgxml stream=\"none\" select=\"/r\"/>end</body>",
        u"<body><lastmodified/>;<datecreated style=\"D\"/></body>",
        u"<docname/>",
        u"<intstgxml stream=\"s\" select=\"/r/missing\"/>",
        u"<intstgxml stream=\"s\"><p/>kid</intstgxml>",
        u"plain text is not mark-up",
    };
    // Modes alternate, and some sinks refuse a text: a refused fallback
    // passes over the node's descendants.
    const Call calls[] = {
        {kValues, std::nullopt},
        {kValues, std::nullopt},
        {kCaptions, std::nullopt},
        {kValues, u"intstgxml"},
        {kValues, u"<"},
        {kCaptions, u"/>"},
        {kValues, u"one", static_cast<HRESULT>(0x80070005u)},
        {kValues, u"/>", static_cast<HRESULT>(0x80070005u)},
        {kValues, std::nullopt},
    };
    for (const char16_t* markup : markups) {
        SCOPED_TRACE(Narrow(markup));
        // Lives through all nine calls on one text, so what an earlier mode or refusal left behind
        // would show in a later call.
        tessmark::ComPtr<ITaggedText> reused = Create();
        ASSERT_TRUE(reused);
        for (std::size_t i = 0; i < std::size(calls); ++i) {
            SCOPED_TRACE("call " + std::to_string(i));
            // Made anew for each call, so its resolution is a first one. In call 0 both components
            // are new; from call 1 on, only this one is. The last call repeats the plain first one
            // after five refusing sinks.
            tessmark::ComPtr<ITaggedText> fresh = Create();
            ASSERT_TRUE(fresh);
            const Outcome expected = Resolve(*fresh, markup, calls[i]);
            const Outcome actual = Resolve(*reused, markup, calls[i]);
            EXPECT_EQ(actual.result, expected.result);
            EXPECT_EQ(actual.calls, expected.calls);
        }
    }
}

TEST_F(MarkupPlanTest, TheClockIsReadOncePerCall) {
    tessmark::ComPtr<ITaggedText> component = Create();
    ASSERT_TRUE(component);
    // Gives eight calls: the opening one at index 0, the date at 1 and 5, the time at 3 and 7, and
    // the bars at 2, 4 and 6.
    const char16_t* markup = u"<body><currdate/>|<currtime/>|<currdate/>|<currtime/></body>";
    for (int round = 0; round < 3; ++round) {
        const Outcome outcome = Resolve(*component, markup, {kValues, std::nullopt});
        ASSERT_EQ(outcome.calls.size(), 8u) << "round " << round;
        ASSERT_TRUE(outcome.calls[1].text);
        EXPECT_FALSE(outcome.calls[1].text->empty());
        // Fields are compared within one round only, since the clock may move on between rounds.
        // Two reads in one call could fall on either side of a tick and differ.
        EXPECT_EQ(outcome.calls[1], outcome.calls[5]) << "round " << round;
        EXPECT_EQ(outcome.calls[3], outcome.calls[7]) << "round " << round;
    }
}

// A sink that, at one text of the outer call, resolves other mark-up on the
// same component.
class ReentrantSink : public RecordingSink {
public:
    // The component is held by reference and the inner mark-up by pointer, so both must outlive
    // the sink; the trigger is the sink's own string.
    ReentrantSink(ITaggedText& component, std::u16string trigger, const char16_t* innerMarkup)
        : component(component), trigger(std::move(trigger)), innerMarkup(innerMarkup) {}

    // The inner resolution runs to its end before the outer text is recorded. It writes to its own
    // recorder, not to this sink, so it cannot set off the trigger again. The null check comes
    // first because comparing a string with a null pointer is undefined.
    HRESULT AppendText(const char16_t* text, const char16_t* style) override {
        if (text && text == trigger) {
            inner.Clear();
            innerResult = component.ResolveTaggedText(nullptr, innerMarkup, kValues, &inner);
        }
        return RecordingSink::AppendText(text, style);
    }

    ITaggedText& component;
    std::u16string trigger;
    const char16_t* innerMarkup;
    tessmark::CallRecorder inner;
    // Starts as S_FALSE, so the test's expectation of S_OK also fails if the trigger text never
    // came.
    HRESULT innerResult = S_FALSE;
};

TEST_F(MarkupPlanTest, ACallbackResolvingOtherMarkupLeavesTheRunningCallAsItWas) {
    tessmark::ComPtr<ITaggedText> component = Create();
    ASSERT_TRUE(component);
    // The trigger "b" stands in the middle: the look-up, the em element and "c" are still to be
    // written when the inner call returns, so any state it disturbed would show in them.
    const char16_t* outer =
        u"<body>a<p/>b<intstgxml stream=\"s\" select=\"/r/v\"/><em>x</em>c</body>";
    const char16_t* innerMarkup = u"<body style=\"I\">inner<p/></body>";
    // The look-up gives two texts, one for each v. The em element is written first as its own
    // mark-up, then as its content "x".
    const std::vector<SinkCall> outerCalls = {
        Begin(),      Text(u"a"),          Paragraph(), Text(u"b"), Text(u"one"),
        Text(u"two"), Text(u"<em>x</em>"), Text(u"x"),  Text(u"c")};
    // The body's style "I" reaches both the text and the paragraph.
    const std::vector<SinkCall> innerCalls = {Begin(), Text(u"inner", u"I"), Paragraph(u"I")};
    // The first round compiles both texts, the later ones run what was kept.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ReentrantSink sink(*component, u"b", innerMarkup);
        EXPECT_EQ(component->ResolveTaggedText(docPath.c_str(), outer, kValues, &sink), S_OK);
        EXPECT_EQ(sink.Calls(), outerCalls);
        EXPECT_EQ(sink.innerResult, S_OK);
        EXPECT_EQ(sink.inner.Calls(), innerCalls);
        // Resolves the inner text directly on the same component, to show that what was kept for
        // it also survived being used inside another call.
        RecordingSink alone;
        EXPECT_EQ(component->ResolveTaggedText(nullptr, innerMarkup, kValues, &alone), S_OK);
        EXPECT_EQ(alone.Calls(), innerCalls);
    }
}

TEST_F(MarkupPlanTest, TheOutputBoundHoldsWhenTheMarkupComesAgain) {
    // Each look-up writes a 1 MiB text; seventeen of them pass the bound.
    const std::string big(std::size_t{1} << 20, 'z');
    // The single record is larger than 1 MiB, and each of the look-ups below writes its text in
    // full.
    provider.ServeRecords(u"big", {"<r>" + big + "</r>"});
    std::u16string markup = u"<body>";
    for (int i = 0; i < 17; ++i)
        markup += u"<intstgxml stream=\"big\" select=\"/r\"/>";
    markup += u"after</body>";
    tessmark::ComPtr<ITaggedText> component = Create();
    ASSERT_TRUE(component);
    std::vector<std::size_t> written;
    for (int round = 0; round < 3; ++round) {
        const Outcome outcome = Resolve(*component, markup.c_str(), {kValues, std::nullopt});
        EXPECT_EQ(outcome.result, E_OUTOFMEMORY) << "round " << round;
        ASSERT_FALSE(outcome.calls.empty());
        // A last call without a text also passes, since an empty optional differs from any value;
        // what matters is that the text behind the look-ups is not reached.
        EXPECT_NE(outcome.calls.back().text, std::optional<std::u16string>(u"after"));
        written.push_back(outcome.calls.size());
    }
    // Equal counts mean that each call measures its output from zero. A total carried over would
    // stop the later rounds sooner, and a bound missing from the reused path would let them run
    // on.
    EXPECT_EQ(written, std::vector<std::size_t>(3, written.front()));
}

} // namespace
