// What the module does on Windows alone, through LoadLibraryW as a host: the
// source-data records are narrow texts in the ANSI code page.
#include "kit/ModuleLoader.h"
#include "kit/RecordingSink.h"
#include "kit/ScriptedProvider.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

using namespace testkit;

namespace {

TEST(WindowsModuleTest, RecordTextsAreInTheAnsiCodePage) {
    const tessmark::Module module{ModulePath()};
    ASSERT_TRUE(module.IsLoaded()) << module.Error();
    ComPtr<ITaggedText> component = NewComponent(module);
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

} // namespace
