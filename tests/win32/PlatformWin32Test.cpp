// The Windows facilities behind the platform headers: the registry's reads,
// the module image and its string resources, file times and new temporary
// files.
#include "kit/DatedFile.h"
#include "platform/FileTimes.h"
#include "platform/ModuleImage.h"
#include "platform/Registry.h"
#include "platform/TempFile.h"

#include <tessmark/TessmarkText.h>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using platform::Registry;
using platform::RegistryAccess;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryValueType;

class RegistryWin32Test : public ::testing::Test {
protected:
    void SetUp() override {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(keyPath_).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const DWORD one = 1;
        // A null name writes the key's default value, which the tests read back with a null name.
        RegSetValueExW(key, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
        const wchar_t text[] = L"twelve bytes";
        RegSetValueExW(key, L"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
        RegCloseKey(key);
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, Wide(keyPath_).c_str()); }

    // Widens char by char, which is right for ASCII only; the key path holds nothing else.
    static std::wstring Wide(const std::string& text) { return {text.begin(), text.end()}; }

    const std::string keyPath_ =
        "Software\\Tessmark.PlatformTest." + std::to_string(GetCurrentProcessId());
    // Loaded when the fixture is built, before SetUp writes the key, so the tests also show that
    // Open sees the registry as it stands and not as it was at the load.
    const Registry registry_ = Registry::LoadUserFile();
};

TEST_F(RegistryWin32Test, OpensKeysAndReadsValuesAsTheRegistryDoes) {
    RegistryKey key;
    ASSERT_EQ(key.Open(registry_, RegistryRoot::CurrentUser, keyPath_.c_str(),
                       RegistryAccess::QueryValue),
              RegistryStatus::Success);
    unsigned char value[4] = {};
    std::uint32_t size = sizeof value;
    RegistryValueType type = RegistryValueType::None;
    EXPECT_EQ(key.QueryValue(nullptr, value, &size, &type), RegistryStatus::Success);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, RegistryValueType::Dword);
    // The low byte comes first, so the 1 written as a DWORD is found here.
    EXPECT_EQ(value[0], 1);

    std::uint32_t needed = 0;
    EXPECT_EQ(key.QueryValue("Text", nullptr, &needed), RegistryStatus::Success)
        << "a null buffer asks for the size";
    // Sizes count the bytes of the stored UTF-16 text with its terminator: 13 units of 2 bytes, 26
    // in all.
    EXPECT_EQ(needed, sizeof(L"twelve bytes"));
    size = sizeof value;
    // 26 bytes do not fit into 4: the call fails but still sets the size, so a caller can try
    // again with a large enough buffer.
    EXPECT_EQ(key.QueryValue("Text", value, &size), RegistryStatus::MoreData);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(key.QueryValue("Missing", value, &size), RegistryStatus::NotFound);
}

TEST_F(RegistryWin32Test, MissingKeysAndBadArguments) {
    RegistryKey key;
    EXPECT_EQ(key.Open(registry_, RegistryRoot::CurrentUser, (keyPath_ + "\\None").c_str(),
                       RegistryAccess::QueryValue),
              RegistryStatus::NotFound);
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.Open(registry_, RegistryRoot::CurrentUser, nullptr, RegistryAccess::QueryValue),
              RegistryStatus::InvalidParameter);
    std::uint32_t size = 4;
    // Relies on both calls of Open above having failed, so that the key holds no handle.
    EXPECT_EQ(key.QueryValue(nullptr, nullptr, &size), RegistryStatus::InvalidHandle)
        << "no key open";
}

TEST(ModuleImageWin32Test, StringResourcesBelongToTheModulesOwnImage) {
    // This test program is not Tessmark.dll and has no string table.
    EXPECT_FALSE(platform::FindOwnImage(platform::kModuleFileName));
    EXPECT_TRUE(platform::FindOwnImage("UNIT_PLATFORMWIN32TEST.EXE")) << "names ignore case";
    // Filled beforehand, so that the empty string below proves that a failed load still writes a
    // terminator.
    char16_t caption[32] = u"unchanged";
    EXPECT_EQ(platform::LoadStringResource(2, caption, 32), 0u);
    EXPECT_EQ(caption[0], u'\0');
    EXPECT_EQ(platform::LoadStringResource(2, caption, 0), 0u);
}

TEST(FileTimesWin32Test, ModificationTimeOfAFileAndNoneOfAMissingOne) {
    const testkit::DatedFile file(1700000000);
    ASSERT_FALSE(file.Path().empty());
    const std::u16string path = tessmark::ToUtf16(file.Path());
    std::time_t modified = 0, created = 0;
    ASSERT_TRUE(platform::ReadFileTimes(path.c_str(), modified, created));
    EXPECT_EQ(modified, 1700000000);
    // The file is given a modification time only, so there is no exact creation time to compare
    // with.
    EXPECT_GT(created, 0);
    EXPECT_FALSE(platform::ReadFileTimes(u"C:\\no\\such\\file.doc", modified, created));
    EXPECT_FALSE(platform::ReadFileTimes(nullptr, modified, created));
}

TEST(TempFileWin32Test, EachStreamIsANewTextModeFileWithThePrefix) {
    const std::filesystem::path folder = std::filesystem::u8path(platform::TemporaryFolder());
    std::FILE* first = platform::CreateTemporaryStream("TessmarkTempTest");
    std::FILE* second = platform::CreateTemporaryStream("TessmarkTempTest");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::fputs("line\n", first);
    // Both streams are closed before the folder is read, as the line may stay in the stdio buffer
    // until then.
    std::fclose(first);
    std::fclose(second);

    std::vector<std::filesystem::path> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("TessmarkTempTest", 0) == 0)
            made.push_back(entry.path());
    }
    // Two calls with one prefix must give two files. The count takes in whatever else in the
    // temporary folder has the prefix, so a file left by an earlier run would make it 3.
    ASSERT_EQ(made.size(), 2u);
    std::string contents;
    for (const std::filesystem::path& path : made) {
        // 16 characters of prefix and 6 that tell the files apart, 22 in all, with no extension.
        EXPECT_EQ(path.filename().string().size(), std::string("TessmarkTempTest").size() + 6);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        contents += bytes.str();
        // Windows refuses to delete a file that this stream still holds open.
        in.close();
        std::filesystem::remove(path);
    }
    // The folder is listed in no set order, but one of the files is empty, so the joined contents
    // are the same either way. The CR shows text mode, since the test wrote a bare LF.
    EXPECT_EQ(contents, "line\r\n");
    EXPECT_EQ(platform::CreateTemporaryStream(nullptr), nullptr);
}

} // namespace
