// A host that includes another library's COM declarations before Tessmark's
// headers: those keep the global names, Tessmark's stay reachable through
// tessmark::, and the host still drives the module end to end.

// Declared as the platform SDK's headers declare them: the names guarded,
// the codes as macros, the types a little different from Tessmark's.
#define _HRESULT_DEFINED
typedef int HRESULT;
#define GUID_DEFINED
typedef struct OtherGuid {
    unsigned int Data1;
    unsigned short Data2;
    unsigned short Data3;
    unsigned char Data4[8];
} GUID;
#define __IUnknown_INTERFACE_DEFINED__
struct IUnknown {
    virtual long QueryInterface(const GUID& riid, void** ppv) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;

protected:
    ~IUnknown() = default;
};
#define S_OK ((HRESULT)0L)
#define S_FALSE ((HRESULT)1L)
#define E_FAIL ((HRESULT)0x80004005L)

#include <tessmark/TessmarkHost.h>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

static_assert(std::is_same_v<GUID, OtherGuid>, "the other library keeps ::GUID");
static_assert(!std::is_base_of_v<::IUnknown, ITaggedText>);
static_assert(std::is_base_of_v<tessmark::IUnknown, ITaggedText>);

class TextCollector final : public tessmark::SinkBase {
public:
    tessmark::HRESULT BeginOutput() override { return S_OK; }
    tessmark::HRESULT AppendText(const char16_t* text, const char16_t*) override {
        collected += tessmark::ToUtf8(text);
        return S_OK;
    }
    tessmark::HRESULT AppendParagraph(const char16_t*) override { return S_OK; }

    std::string collected;
};

TEST(ComNamesCoexistTest, AHostWithAnotherLibrarysComNamesResolvesTaggedText) {
    tessmark::Module module(TESSMARK_MODULE_PATH);
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    auto [hr, component] = module.CreateComponent();
    ASSERT_EQ(hr, S_OK);
    TextCollector sink;
    EXPECT_EQ(component->ResolveTaggedText(nullptr, u"<body>one <b/>two</body>", 0, &sink), S_OK);
    EXPECT_EQ(sink.collected, "one <b/>two");
    EXPECT_EQ(component->ResolveTaggedText(nullptr, nullptr, 0, &sink), S_FALSE);
}

} // namespace
