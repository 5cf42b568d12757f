// The bound on what one resolution writes: mark-up whose output grows with
// the square of its size ends with E_OUTOFMEMORY instead of running on.
#include "kit/ModuleLoader.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

namespace {

// Counts the code units and calls a resolution hands to the sink.
class CountingSink final : public tessmark::SinkBase {
public:
    HRESULT BeginOutput() override { return S_OK; }
    HRESULT AppendText(const char16_t* text, const char16_t*) override {
        units += std::char_traits<char16_t>::length(text);
        ++calls;
        return S_OK;
    }
    HRESULT AppendParagraph(const char16_t*) override {
        ++units;
        ++calls;
        return S_OK;
    }

    std::size_t units = 0;
    std::size_t calls = 0;
};

// `depth` nested unknown elements around `width` characters: each level writes
// its whole subtree's mark-up, so the output is about depth * width units.
std::u16string Nested(int depth, std::size_t width) {
    std::u16string markup = u"<body>";
    for (int i = 0; i < depth; ++i)
        markup += u"<u>";
    markup.append(width, u'w');
    for (int i = 0; i < depth; ++i)
        markup += u"</u>";
    return markup + u"</body>";
}

constexpr std::size_t kLimit = std::size_t{1} << 24; // the module's bound, in code units

class OutputBoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.IsLoaded()) << module.Error();
        component = testkit::NewComponent(module);
        ASSERT_TRUE(component);
    }

    tessmark::Module module{testkit::ModulePath()};
    tessmark::ComPtr<ITaggedText> component;
};

TEST_F(OutputBoundTest, OutputPastTheBoundEndsTheCallWithOutOfMemory) {
    CountingSink sink;
    const std::u16string markup = Nested(250, 200000); // about 50 million units
    EXPECT_EQ(component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), E_OUTOFMEMORY);
    EXPECT_LE(sink.units, kLimit);
    EXPECT_GT(sink.units, kLimit / 2) << "everything up to the bound was written";

    CountingSink next;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body>ok<p/></body>", 0, &next), S_OK)
        << "the next call starts with a fresh count";
    EXPECT_EQ(next.units, 3u);
}

// Three nested unknown elements around `text` units, then a paragraph break:
// four runs (each element's mark-up, then the text) and the break. It keeps
// the mark-up that reaches the bound a few megabytes long; under Wine the
// Windows build's DOM takes no document of 10 MB.
std::u16string FirstPart(std::size_t text) {
    return u"<u><u><u>" + std::u16string(text, u'w') + u"</u></u></u><p/>";
}

constexpr std::size_t kText = 4000000;

// Output at the bound: FirstPart(kText), a run of the units left to the bound
// plus `beyond`, then `rest` (mark-up; an empty body element writes nothing
// and keeps two runs apart).
struct BoundCase {
    const char* name;
    int beyond;
    const char16_t* rest;
    HRESULT result;
    bool reachesTheBound;  // else only the first part is written
    std::size_t moreCalls; // calls after the first part's five
};

void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputAtTheBound : public OutputBoundTest, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(OutputAtTheBound, IsWrittenAndOneUnitMoreIsRefused) {
    const BoundCase& c = GetParam();
    // The tags' share of the first part, whose written form differs between
    // the platforms' DOMs, is the same around a text of one unit.
    CountingSink small;
    ASSERT_EQ(component->ResolveTaggedText(nullptr, (u"<body>" + FirstPart(1) + u"</body>").c_str(),
                                           0, &small),
              S_OK);
    ASSERT_EQ(small.calls, 5u);
    const std::size_t first = small.units - 4 + 4 * kText;
    ASSERT_LT(first, kLimit);

    std::u16string markup = u"<body>" + FirstPart(kText);
    markup.append(kLimit - first + c.beyond, u'w');
    markup += c.rest;
    markup += u"</body>";
    CountingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), c.result);
    EXPECT_EQ(sink.units, c.reachesTheBound ? kLimit : first);
    EXPECT_EQ(sink.calls, 5 + c.moreCalls);
}

// One case per test, so that the large resolutions run side by side.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputAtTheBound,
    ::testing::Values(
        BoundCase{"ReachedByARun", 0, u"", S_OK, true, 1},
        // One unit below after the run, the bound with a break, one past with another.
        BoundCase{"ReachedByABreakThenOnePastByABreak", -1, u"<p/><p/>", E_OUTOFMEMORY, true, 2},
        BoundCase{"ReachedByARunThenOnePastByARunOfOne", 0, u"<body/>w", E_OUTOFMEMORY, true, 1},
        // The run that would pass it is refused whole, and the walk ends there.
        BoundCase{"PassedByARunThatIsRefusedWhole", 1, u"<p/>", E_OUTOFMEMORY, false, 0}),
    [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

TEST_F(OutputBoundTest, LargeOutputUnderTheBoundIsWrittenWhole) {
    CountingSink sink;
    const std::u16string markup = Nested(20, 400000); // about 8 million units
    EXPECT_EQ(component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), S_OK);
    EXPECT_GT(sink.units, 20u * 400000u);
    EXPECT_LT(sink.units, kLimit);
}

} // namespace
