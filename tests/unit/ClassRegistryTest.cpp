// ProgID lookup of a class identifier in the registry file.
#include "platform/ClassRegistry.h"
#include "platform/ComRuntime.h"
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>

namespace {

using platform::FindProgIDOfClass;
using platform::Registry;
using platform::RegistryFile;

// Checks how a class identifier becomes text and how its ProgID is found, first in registry text
// parsed in memory, then in a real file. The tests share kClsid, whose braced form is typed out by
// hand in the registry entries, so changing one means changing the others. The parameterized cases
// compare both the result code and the output string. The last test goes through ProgIDFromCLSID,
// which takes its file from TESSMARK_REGISTRY_FILE, so it sets that variable and puts the old
// state back at the end.
constexpr GUID kClsid = {
    0x0a1b2c3du, 0x4e5fu, 0x6a7bu, {0x8c, 0x9d, 0xae, 0xbf, 0x01, 0x23, 0x45, 0x67}};
const std::string kV5 = "Windows Registry Editor Version 5.00\n";

TEST(ClassRegistryTest, FormatsTheIdentifierInUpperCase) {
    // Leading zeros must stay, as in 0x0a1b2c3d, and the eight trailing bytes split after the
    // second: 8C9D, then AEBF01234567.
    EXPECT_EQ(platform::FormatClassId(kClsid), "{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}");
    EXPECT_EQ(platform::FormatClassId(GUID{}), "{00000000-0000-0000-0000-000000000000}");
}

struct LookupCase {
    const char* name;
    std::string file;
    HRESULT result;
    std::u16string progId;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LookupCase.
void PrintTo(const LookupCase& value, std::ostream* out) {
    *out << value.name;
}

class ProgIdLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProgIdLookupTest, Finds) {
    // Starts non-empty so that the failing cases, which expect u"", show that the lookup clears
    // the output.
    std::u16string progId = u"stale";
    EXPECT_EQ(FindProgIDOfClass(RegistryFile::Parse(GetParam().file), kClsid, progId),
              GetParam().result);
    EXPECT_EQ(progId, GetParam().progId);
}

// Each failing case breaks one condition: an identifier ending in 68 instead of 67, a named value
// instead of the default @, a dword instead of a string, or another root key. KeyInLowerCase also
// covers the short root hkcr and UTF-8 data, where the bytes C3 84 become U+00C4.
INSTANTIATE_TEST_SUITE_P(
    Registrations, ProgIdLookupTest,
    ::testing::Values(
        LookupCase{"Registered",
                   kV5 +
                       "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}\\ProgID]"
                       "\n@=\"Corvane.Ortel.1\"\n",
                   S_OK, u"Corvane.Ortel.1"},
        LookupCase{"KeyInLowerCase",
                   kV5 + "[hkcr\\clsid\\{0a1b2c3d-4e5f-6a7b-8c9d-aebf01234567}\\progid]\n"
                         "@=\"\xC3\x84rger.1\"\n",
                   S_OK, u"\u00C4rger.1"},
        LookupCase{"NotRegistered",
                   kV5 +
                       "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234568}\\ProgID]"
                       "\n@=\"Other\"\n",
                   platform::REGDB_E_CLASSNOTREG, u""},
        LookupCase{"NoDefaultValue",
                   kV5 +
                       "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}\\ProgID]"
                       "\n\"Name\"=\"Corvane.Ortel.1\"\n",
                   platform::REGDB_E_CLASSNOTREG, u""},
        LookupCase{"NotAString",
                   kV5 +
                       "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}\\ProgID]"
                       "\n@=dword:00000001\n",
                   platform::REGDB_E_CLASSNOTREG, u""},
        LookupCase{"UnderAnotherRoot",
                   kV5 +
                       "[HKEY_CURRENT_USER\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}\\ProgID]"
                       "\n@=\"Corvane.Ortel.1\"\n",
                   platform::REGDB_E_CLASSNOTREG, u""}),
    [](const ::testing::TestParamInfo<LookupCase>& info) { return std::string(info.param.name); });

TEST(ClassRegistryTest, ProgIDFromCLSIDReadsTheUserFile) {
    // mkdtemp replaces the six X in place, so pattern afterwards holds the real directory name.
    std::string pattern = ::testing::TempDir() + "tessmark-class-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "user.reg";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // lookup.
    std::ofstream(file) << kV5
                        << "[HKEY_CLASSES_ROOT\\CLSID\\{0A1B2C3D-4E5F-6A7B-8C9D-AEBF01234567}\\"
                           "ProgID]\n@=\"Corvane.Ortel.1\"\n";
    const char* saved = std::getenv("TESSMARK_REGISTRY_FILE");
    // Copied because the setenv below may invalidate the pointer from getenv.
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("TESSMARK_REGISTRY_FILE", file.c_str(), 1);

    std::u16string progId;
    EXPECT_EQ(platform::ProgIDFromCLSID(kClsid, progId), S_OK);
    EXPECT_EQ(progId, u"Corvane.Ortel.1");
    // progId still holds the name found above, so the empty text must come from this call.
    EXPECT_EQ(platform::ProgIDFromCLSID(GUID{}, progId), platform::REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, u"");

    std::filesystem::remove_all(pattern);
    // The same identifier succeeded before, so an answer remembered from the deleted file would
    // show up here.
    EXPECT_EQ(platform::ProgIDFromCLSID(kClsid, progId), platform::REGDB_E_CLASSNOTREG);
    if (previous)
        setenv("TESSMARK_REGISTRY_FILE", previous->c_str(), 1);
    else
        unsetenv("TESSMARK_REGISTRY_FILE");
}

} // namespace
