// The module's exports and the component's identity and lifetime, driven
// through dlopen as a host drives them.
#include "kit/ModuleLoader.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Drives the loaded module's factory function and the component it creates, and checks argument
// handling, interface identity and reference counts. The fixture loads the module anew for each
// test. Tests then take either raw pointers from FactoryFunction(), which they release by hand, or
// a ComPtr from testkit::NewComponent. Counts are read from the return values of AddRef and
// Release, so each such call is also part of the bookkeeping and must be balanced before the test
// ends.
constexpr GUID kOtherIid = {0x12345678u, 0x1234u, 0x5678u, {1, 2, 3, 4, 5, 6, 7, 8}};

class FactoryTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests use the module
    // without checking it again.
    void SetUp() override { ASSERT_TRUE(module.IsLoaded()) << module.Error(); }
    tessmark::Module module{testkit::ModulePath()};
};

TEST_F(FactoryTest, ExportsExactlyTheTwoEntryPoints) {
    // With -D and --defined-only, nm lists only the dynamic symbols the module itself defines, not
    // those it imports. The quotes keep a path with spaces in one shell argument.
    const std::string command = std::string("nm -D --defined-only '") + testkit::ModulePath() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    std::array<char, 512> line{};
    while (fgets(line.data(), line.size(), pipe)) {
        std::string text(line.data());
        // The name is the last column: "0000000000001139 T ClassFactoryFunc\n" is cut after its
        // last space, then loses its line end. With no space, npos + 1 wraps to 0 and the whole
        // line is taken.
        const auto space = text.find_last_of(' ');
        std::string name = text.substr(space + 1);
        name.erase(name.find_last_not_of("\r\n") + 1);
        names.insert(name);
    }
    // pclose gives the command's exit status, so a failing nm is reported as such rather than as a
    // wrong set of names.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(names, (std::set<std::string>{"ClassFactoryFunc", "ClearXMLSrcDataCacheFunc"}));
}

struct FactoryCase {
    const char* name;
    std::uintptr_t hostArg;
    const GUID* riid;
    bool passPpv;
    HRESULT expected;
    // Read only when passPpv is true; in the "null ppv" row there is no target to look at.
    bool ppvUntouched; // else nulled
};

TEST_F(FactoryTest, RejectsBadArguments) {
    // Each row spoils one argument and keeps the others valid, so the expected code has one cause.
    // IUnknown is refused here, although the component's own QueryInterface answers it.
    const FactoryCase cases[] = {
        {"zero host argument", 0, &IID_ITaggedText, true, E_INVALIDARG, true},
        {"null ppv", 1, &IID_ITaggedText, false, E_INVALIDARG, false},
        {"null riid", 1, nullptr, true, E_INVALIDARG, false},
        {"IUnknown identifier", 1, &IID_IUnknown, true, E_NOINTERFACE, false},
        {"other identifier", 1, &kOtherIid, true, E_NOINTERFACE, false},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The address of a local is a non-null value the factory cannot produce, which tells a
        // target left alone from one that was nulled.
        int sentinel = 0;
        void* out = &sentinel;
        EXPECT_EQ(module.FactoryFunction()(c.hostArg, c.riid, c.passPpv ? &out : nullptr),
                  c.expected);
        if (c.passPpv) {
            EXPECT_EQ(out, c.ppvUntouched ? static_cast<void*>(&sentinel) : nullptr);
        }
    }
}

TEST_F(FactoryTest, CreatesIndependentComponentsHoldingOneReference) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(module.FactoryFunction()(42, &IID_ITaggedText, &first), S_OK);
    ASSERT_EQ(module.FactoryFunction()(42, &IID_ITaggedText, &second), S_OK);
    EXPECT_NE(first, second);
    auto* a = static_cast<ITaggedText*>(first);
    auto* b = static_cast<ITaggedText*>(second);
    // The answer 2 proves that the factory handed out exactly one reference. After a has gone to
    // 0, b still drops from 1 to 0, so the two do not share a counter.
    EXPECT_EQ(a->AddRef(), 2u);
    EXPECT_EQ(a->Release(), 1u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 0u);
}

TEST_F(FactoryTest, QueryInterfaceFromBothInterfaces) {
    tessmark::ComPtr<ITaggedText> text = testkit::NewComponent(module);
    ASSERT_TRUE(text);

    void* unknownFromText = nullptr;
    ASSERT_EQ(text->QueryInterface(IID_IUnknown, &unknownFromText), S_OK);
    auto* unknown = static_cast<IUnknown*>(unknownFromText);
    // Both sides are compared as void*, so no implicit base conversion can adjust an address and
    // hide the difference.
    EXPECT_NE(unknownFromText, static_cast<void*>(text.get()))
        << "IUnknown is the primary interface, not the ITaggedText part";

    void* textFromUnknown = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_ITaggedText, &textFromUnknown), S_OK);
    EXPECT_EQ(textFromUnknown, static_cast<void*>(text.get()));

    void* unknownFromUnknown = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IUnknown, &unknownFromUnknown), S_OK);
    // COM identity: a request for IUnknown gives the same pointer whichever interface is asked.
    EXPECT_EQ(unknownFromUnknown, unknownFromText);

    void* textFromText = nullptr;
    ASSERT_EQ(text->QueryInterface(IID_ITaggedText, &textFromText), S_OK);
    EXPECT_EQ(textFromText, static_cast<void*>(text.get()));

    // Each answer added one reference: 1 (holder) + 4.
    EXPECT_EQ(text->AddRef(), 6u);
    // References taken through one interface are given back through the other, which works only if
    // both share one counter. The last one belongs to the ComPtr.
    EXPECT_EQ(unknown->Release(), 5u);
    EXPECT_EQ(unknown->Release(), 4u);
    EXPECT_EQ(unknown->Release(), 3u);
    EXPECT_EQ(text->Release(), 2u);
    EXPECT_EQ(text->Release(), 1u);
}

TEST_F(FactoryTest, QueryInterfaceRejectsUnservedIdentifiersAndNullTargets) {
    tessmark::ComPtr<ITaggedText> text = testkit::NewComponent(module);
    ASSERT_TRUE(text);
    void* unknownRaw = nullptr;
    ASSERT_EQ(text->QueryInterface(IID_IUnknown, &unknownRaw), S_OK);
    // adopt takes over the reference QueryInterface added, without adding another; the count
    // checked below relies on that.
    auto unknown = tessmark::ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(unknownRaw));

    // The cast is a plain upcast and keeps the address of the ITaggedText part, so the loop goes
    // through both interfaces of one object.
    for (IUnknown* target : {static_cast<IUnknown*>(text.get()), unknown.get()}) {
        int sentinel = 0;
        void* out = &sentinel;
        EXPECT_EQ(target->QueryInterface(kOtherIid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(target->QueryInterface(IID_ITaggedText, nullptr), E_INVALIDARG);
    }
    // One reference for text, one for unknown and one for this AddRef, which the next line gives
    // back.
    EXPECT_EQ(text->AddRef(), 3u) << "failed lookups add no reference";
    text->Release();
}

TEST_F(FactoryTest, ClearCacheSucceedsWithAndWithoutComponents) {
    EXPECT_EQ(module.ClearCacheFunction()(), S_OK);
    tessmark::ComPtr<ITaggedText> a = testkit::NewComponent(module);
    tessmark::ComPtr<ITaggedText> b = testkit::NewComponent(module);
    EXPECT_EQ(module.ClearCacheFunction()(), S_OK);
    a.reset();
    EXPECT_EQ(module.ClearCacheFunction()(), S_OK);
}

} // namespace
