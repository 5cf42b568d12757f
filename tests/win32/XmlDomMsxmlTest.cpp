// The DOM adapter over MSXML, where it has answers of its own beyond the
// contract suites (tests/contract/) that it shares with the adapter over
// libxml2.
#include "xmldom/XMLDom.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace xmldom {
namespace {

TEST(XmlDomMsxml, NarrowTextIsInTheAnsiCodePage) {
    const char narrow[] = "<a>caf\xE9</a>";
    wchar_t expected[16] = {};
    const int units = MultiByteToWideChar(CP_ACP, 0, "caf\xE9", 4, expected, 16);
    tessmark::ComPtr<XmlDocument> doc;
    ASSERT_EQ(CreateXmlDocument(doc), S_OK);
    ASSERT_TRUE(doc->loadXML(std::string_view(narrow)));
    EXPECT_EQ(doc->documentElement().text(),
              std::u16string(reinterpret_cast<const char16_t*>(expected), units));
}

// Last in this suite: without the pin, the frees below would unload the
// server under the suite's feet.
TEST(XmlDomMsxml, TheServerStaysLoadedOnceADocumentIsMade) {
    {
        tessmark::ComPtr<XmlDocument> doc;
        ASSERT_EQ(CreateXmlDocument(doc), S_OK);
    }
    const HMODULE server = GetModuleHandleW(L"msxml3.dll");
    ASSERT_NE(server, nullptr);
    HMODULE counted = nullptr;
    ASSERT_TRUE(GetModuleHandleExW(0, L"msxml3.dll", &counted));
    // More frees than anyone took references: a pinned module stays.
    for (int i = 0; i < 64; ++i)
        FreeLibrary(counted);
    EXPECT_EQ(GetModuleHandleW(L"msxml3.dll"), server);
}

} // namespace
} // namespace xmldom
