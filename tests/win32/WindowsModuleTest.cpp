// What the module does on Windows alone, through LoadLibraryW as a host: the
// source-data records are narrow texts in the ANSI code page, and a call made
// on a thread outside any COM apartment joins one for the call alone.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

using namespace testkit;

namespace {

TEST(WindowsModuleTest, RecordTextsAreInTheAnsiCodePage) {
    const tessmark::Module module{ModulePath()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    tessmark::ComPtr<ITaggedText> component = NewComponent(module);
    ASSERT_TRUE(component);
    ScriptedProvider provider;
    ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
    provider.Serve(u"s", tessmark::BuildBlob({"<a>Caf\xE9 \xA9</a>"}));

    wchar_t expected[16] = {};
    const int units = MultiByteToWideChar(CP_ACP, 0, "Caf\xE9 \xA9", 6, expected, 16);
    ASSERT_GT(units, 0);
    RecordingSink sink;
    EXPECT_EQ(component->ResolveTaggedText(
                  nullptr, u"<body><intstgxml stream=\"s\" select=\"/a\"/></body>", 0, &sink),
              S_OK);
    EXPECT_EQ(sink.Calls(),
              (std::vector{Begin(), Text(std::u16string(reinterpret_cast<const char16_t*>(expected),
                                                        units))}));
}

// Where the calling thread stands: CO_E_NOTINITIALIZED outside any
// apartment, else S_OK and the apartment's type in `type`.
HRESULT ApartmentOfThisThread(APTTYPE& type) {
    APTTYPEQUALIFIER qualifier{};
    return CoGetApartmentType(&type, &qualifier);
}

constexpr const char16_t* kLookup = u"<body><intstgxml stream=\"s\" select=\"/a\"/></body>";

// One lookup and one check through `component`, on the calling thread.
void ResolveAndCheck(ITaggedText& component) {
    RecordingSink sink;
    EXPECT_EQ(component.ResolveTaggedText(nullptr, kLookup, 0, &sink), S_OK);
    EXPECT_EQ(sink.Calls(), (std::vector{Begin(), Text(u"found")}));
    std::int32_t result = -1;
    EXPECT_EQ(component.ValidateMarkup(u"<?xml version=\"1.0\"?><body/>", &result), S_OK);
}

TEST(WindowsModuleTest, ACallOnAThreadWithNoApartmentJoinsOneForTheCallAlone) {
    const tessmark::Module module{ModulePath()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ScriptedProvider provider;
    provider.Serve(u"s", tessmark::BuildBlob({"<a>found</a>"}));
    tessmark::ComPtr<ITaggedText> component;
    // Made, used and released on threads that never join an apartment; the
    // second call finds the record kept from the first.
    for (int round = 0; round < 2; ++round) {
        std::thread([&] {
            APTTYPE type{};
            ASSERT_EQ(ApartmentOfThisThread(type), CO_E_NOTINITIALIZED);
            if (!component) {
                component = NewComponent(module);
                ASSERT_TRUE(component);
                ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
            }
            ResolveAndCheck(*component);
            EXPECT_EQ(ApartmentOfThisThread(type), CO_E_NOTINITIALIZED)
                << "the thread is left as it was";
            if (round == 1)
                component = nullptr;
        }).join();
    }
    EXPECT_EQ(provider.Fetches(u"s"), 1);
}

// A host thread's own apartment, single- or multithreaded, stays as it was:
// after the calls one CoUninitialize of the host's takes the thread out.
class HostApartmentTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(HostApartmentTest, TheHostsApartmentIsNeitherChangedNorLeft) {
    const tessmark::Module module{ModulePath()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    std::thread([&] {
        ASSERT_EQ(CoInitializeEx(nullptr, GetParam()), S_OK);
        APTTYPE before{};
        ASSERT_EQ(ApartmentOfThisThread(before), S_OK);
        {
            tessmark::ComPtr<ITaggedText> component = NewComponent(module);
            ASSERT_TRUE(component);
            ScriptedProvider provider;
            ASSERT_EQ(component->SetSourceDataProvider(&provider), S_OK);
            provider.Serve(u"s", tessmark::BuildBlob({"<a>found</a>"}));
            ResolveAndCheck(*component);
        }
        APTTYPE after{};
        EXPECT_EQ(ApartmentOfThisThread(after), S_OK);
        EXPECT_EQ(after, before);
        CoUninitialize();
        EXPECT_EQ(ApartmentOfThisThread(after), CO_E_NOTINITIALIZED)
            << "the module left no join of its own behind";
    }).join();
}

INSTANTIATE_TEST_SUITE_P(Apartments, HostApartmentTest,
                         ::testing::Values(COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED));

} // namespace
