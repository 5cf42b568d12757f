// The bound on what one resolution writes: mark-up whose output grows with
// the square of its size ends with E_OUTOFMEMORY instead of running on.
#include "kit/ModuleLoader.h"

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <cstddef>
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

TEST_F(OutputBoundTest, LargeOutputUnderTheBoundIsWrittenWhole) {
    CountingSink sink;
    const std::u16string markup = Nested(20, 400000); // about 8 million units
    EXPECT_EQ(component->ResolveTaggedText(nullptr, markup.c_str(), 0, &sink), S_OK);
    EXPECT_GT(sink.units, 20u * 400000u);
    EXPECT_LT(sink.units, kLimit);
}

} // namespace
