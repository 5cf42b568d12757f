// The registry file: what each kind of line gives, what a bad line leaves out,
// and reading values the way the registry's query does.
#include "platform/Registry.h"
#include "platform/RegistryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using platform::Registry;
using platform::RegistryAccess;
using platform::RegistryFile;
using platform::RegistryKey;
using platform::RegistryRoot;
using platform::RegistryStatus;
using platform::RegistryValueType;
using Bytes = std::vector<std::uint8_t>;

// The first line a file needs for its contents to count. It brings its own line end, so test text
// can follow directly.
const std::string kV5 = "Windows Registry Editor Version 5.00\n";

// The bytes a string value is expected to hold: its characters and a closing NUL, so that "text"
// is five bytes and the empty string one.
Bytes Text(const std::string& text) {
    Bytes bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The value's bytes, or nullopt when the key can't be opened or the value read.
std::optional<Bytes> Read(const Registry& registry, RegistryRoot root, const char* key,
                          const char* value) {
    // A key that doesn't open and a value that doesn't read both give nullopt, so callers that
    // need to tell them apart also use FindKey().
    RegistryKey handle;
    if (handle.Open(registry, root, key, RegistryAccess::QueryValue) != RegistryStatus::Success)
        return std::nullopt;
    // Large enough for the values read through this helper. A longer one would be refused as
    // MoreData and look like a missing value.
    Bytes data(64);
    std::uint32_t size = static_cast<std::uint32_t>(data.size());
    if (handle.QueryValue(value, data.data(), &size) != RegistryStatus::Success)
        return std::nullopt;
    // The size goes in as the room in the buffer and comes back as the length of the value, and
    // the unused rest is cut off here.
    data.resize(size);
    return data;
}

// One registry file and one read from it. An expected nullopt means that the read must fail,
// because the line was left out or the value lies elsewhere.
struct ParseCase {
    const char* name;
    std::string file;
    RegistryRoot root;
    const char* key;
    const char* value; // null: the default value
    std::optional<Bytes> expected;
};

// Found by the test library through the argument's type. Failure messages then show the case's
// name instead of the raw bytes of the struct.
void PrintTo(const ParseCase& value, std::ostream* out) {
    *out << value.name;
}

class RegistryParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RegistryParseTest, Reads) {
    const ParseCase& c = GetParam();
    // Each case parses its own text into its own registry, so no case can depend on another.
    const Registry registry = RegistryFile::Parse(c.file);
    EXPECT_EQ(Read(registry, c.root, c.key, c.value), c.expected);
}

constexpr RegistryRoot kHKCU = RegistryRoot::CurrentUser;
constexpr RegistryRoot kHKCR = RegistryRoot::ClassesRoot;
// A dword of 1 as stored, least significant byte first.
const Bytes kOne = {1, 0, 0, 0};

// A dword takes up to eight hex digits: 1 and 00000001 read the same, nine digits are refused, and
// 0A0B0c0d is stored as 0d 0c 0b 0a. A bad value line costs only itself, while a bad key line also
// takes the values under it, up to the next good key line. The function at the end turns each
// case's name into a test name, so names must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lines, RegistryParseTest,
    ::testing::Values(
        ParseCase{"DwordDefault", kV5 + "[HKEY_CURRENT_USER\\A]\n@=dword:00000001\n", kHKCU, "A",
                  nullptr, kOne},
        ParseCase{"DwordLeastSignificantFirst", kV5 + "[HKEY_CURRENT_USER\\A]\n@=dword:0A0B0c0d\n",
                  kHKCU, "A", nullptr, Bytes{0x0d, 0x0c, 0x0b, 0x0a}},
        ParseCase{"Regedit4Header", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n@=dword:1\r\n",
                  kHKCU, "A", nullptr, kOne},
        ParseCase{"StringDefault", kV5 + "[HKEY_CLASSES_ROOT\\A\\B]\n@=\"text\"\n", kHKCR, "A\\B",
                  nullptr, Text("text")},
        ParseCase{"StringEscapes", kV5 + "[HKEY_CURRENT_USER\\A]\n@=\"a\\\"b\\\\c\"\n", kHKCU, "A",
                  "", Text("a\"b\\c")},
        ParseCase{"EmptyString", kV5 + "[HKEY_CURRENT_USER\\A]\n@=\"\"\n", kHKCU, "A", nullptr,
                  Text("")},
        ParseCase{"NamedValue", kV5 + "[HKEY_CURRENT_USER\\A]\n\"Level\"=dword:0000002a\n", kHKCU,
                  "A", "Level", Bytes{0x2a, 0, 0, 0}},
        ParseCase{"NamedValueIsNotTheDefault",
                  kV5 + "[HKEY_CURRENT_USER\\A]\n\"Level\"=dword:0000002a\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"HexBytes", kV5 + "[HKEY_CURRENT_USER\\A]\n@=hex:01,ff,0A\n", kHKCU, "A", nullptr,
                  Bytes{0x01, 0xff, 0x0a}},
        ParseCase{"HexContinued", kV5 + "[HKEY_CURRENT_USER\\A]\n@=hex:01,02,\\\n  03,04\n", kHKCU,
                  "A", nullptr, Bytes{1, 2, 3, 4}},
        ParseCase{"TypedHex", kV5 + "[HKEY_CURRENT_USER\\A]\n\"P\"=hex(2):41,00\n", kHKCU, "A", "P",
                  Bytes{0x41, 0}},
        ParseCase{"CommentsAndBlankLines",
                  kV5 + "; a comment\n\n  ; indented\n[HKEY_CURRENT_USER\\A]\n\n; between\n"
                        "@=dword:00000001\n",
                  kHKCU, "A", nullptr, kOne},
        ParseCase{"KeyNamesIgnoreCase", kV5 + "[hkey_current_user\\SOFTWARE\\corvane]\n@=dword:1\n",
                  kHKCU, "Software\\Corvane", nullptr, kOne},
        ParseCase{"ValueNamesIgnoreCase", kV5 + "[HKEY_CURRENT_USER\\A]\n\"LEVEL\"=dword:1\n",
                  kHKCU, "a", "level", kOne},
        ParseCase{"AbbreviatedRoot", kV5 + "[HKCU\\A]\n@=dword:1\n", kHKCU, "A", nullptr, kOne},
        ParseCase{"RootsAreSeparate", kV5 + "[HKEY_LOCAL_MACHINE\\A]\n@=dword:1\n", kHKCU, "A",
                  nullptr, std::nullopt},
        ParseCase{"LaterValueReplaces",
                  kV5 + "[HKEY_CURRENT_USER\\A]\n@=dword:2\n[HKEY_CURRENT_USER\\a]\n@=dword:1\n",
                  kHKCU, "A", nullptr, kOne},
        ParseCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF" + kV5 + "[HKCU\\A]\n@=dword:1\n", kHKCU, "A",
                  nullptr, kOne},
        ParseCase{"Utf8Text", kV5 + "[HKCU\\A]\n@=\"\xC3\x84rger\"\n", kHKCU, "A", nullptr,
                  Text("\xC3\x84rger")},
        // Whatever isn't a well-formed line is left out.
        ParseCase{"NoHeader", "[HKEY_CURRENT_USER\\A]\n@=dword:1\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"WrongHeader", "Windows Registry Editor Version 4.00\n[HKCU\\A]\n@=dword:1\n",
                  kHKCU, "A", nullptr, std::nullopt},
        ParseCase{"DwordTooLong", kV5 + "[HKCU\\A]\n@=dword:000000001\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"DwordNotHex", kV5 + "[HKCU\\A]\n@=dword:0000000g\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"UnterminatedString", kV5 + "[HKCU\\A]\n@=\"open\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"UnknownEscape", kV5 + "[HKCU\\A]\n@=\"C:\\temp\"\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"TextAfterString", kV5 + "[HKCU\\A]\n@=\"a\" b\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"BadHexByte", kV5 + "[HKCU\\A]\n@=hex:01,123\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"Deletion", kV5 + "[HKCU\\A]\n@=-\n", kHKCU, "A", nullptr, std::nullopt},
        ParseCase{"NoEquals", kV5 + "[HKCU\\A]\n@dword:1\n", kHKCU, "A", nullptr, std::nullopt},
        ParseCase{"GoodLineAfterBadOne", kV5 + "[HKCU\\A]\n@=dword:zz\n\"N\"=dword:1\n", kHKCU, "A",
                  "N", kOne},
        ParseCase{"ValueBeforeAnyKey", kV5 + "@=dword:1\n[HKCU\\A]\n", kHKCU, "A", nullptr,
                  std::nullopt},
        // The values under a bad key line belong to no key, not the one before.
        ParseCase{"ValuesUnderBadKeyLine", kV5 + "[HKCU\\A]\n[HKCU\\B\n@=dword:1\n", kHKCU, "A",
                  nullptr, std::nullopt},
        ParseCase{"UnknownRoot", kV5 + "[HKEY_ELSEWHERE\\A]\n@=dword:1\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"EmptyKeyName", kV5 + "[HKCU\\A\\\\B]\n@=dword:1\n", kHKCU, "A\\\\B", nullptr,
                  std::nullopt},
        ParseCase{"KeyDeletion", kV5 + "[-HKCU\\A]\n@=dword:1\n", kHKCU, "A", nullptr,
                  std::nullopt},
        ParseCase{"GoodKeyAfterBadOne", kV5 + "[HKCU\\A\\]\n@=dword:2\n[HKCU\\A]\n@=dword:1\n",
                  kHKCU, "A", nullptr, kOne}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(RegistryTest, Utf16LittleEndianWithByteOrderMark) {
    const std::u16string text =
        u"Windows Registry Editor Version 5.00\r\n\r\n"
        u"[HKEY_CLASSES_ROOT\\CLSID\\{1}\\ProgID]\r\n@=\"\u00C4.\u20AC\"\r\n";
    std::string bytes = "\xFF\xFE";
    // Each unit goes out low byte first whatever the machine's own order, to agree with the FF FE
    // mark: U+20AC becomes AC 20.
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    const Registry registry = RegistryFile::Parse(bytes);
    // Strings come back as UTF-8 whatever the file's encoding: U+00C4 is C3 84 and U+20AC is E2 82
    // AC. The key is asked for in lower case and still found.
    EXPECT_EQ(Read(registry, kHKCR, "clsid\\{1}\\progid", nullptr), Text("\xC3\x84.\xE2\x82\xAC"));
}

TEST(RegistryTest, KeyLineMakesItsParents) {
    const Registry registry = RegistryFile::Parse(kV5 + "[HKCU\\A\\B\\C]\n");
    EXPECT_NE(registry.FindKey(kHKCU, "A"), nullptr);
    EXPECT_NE(registry.FindKey(kHKCU, "a\\b"), nullptr);
    EXPECT_NE(registry.FindKey(kHKCU, "A\\B\\C"), nullptr);
    // Paths are followed from the root, so B is not found without its parent. Further down, a
    // trailing backslash asks for a key with an empty name, which doesn't exist.
    EXPECT_EQ(registry.FindKey(kHKCU, "B"), nullptr);
    EXPECT_EQ(registry.FindKey(kHKCU, "A\\B\\C\\D"), nullptr);
    EXPECT_EQ(registry.FindKey(kHKCU, "A\\"), nullptr);
}

TEST(RegistryTest, ParentOnlyNamedInsideLongerPathsHasNoValues) {
    // A! is a trap for look-ups by sorted path: the exclamation mark is 0x21 and the backslash
    // 0x5C, so in byte order A! comes between A and its child A\B.
    const Registry registry = RegistryFile::Parse(kV5 + "[HKCU\\A\\B]\n@=\"b\"\n" +
                                                  "[HKCU\\AB\\C]\n[HKCU\\A!]\n[HKLM\\Z\\Y]\n");
    // The key itself exists, as the next line shows; the read fails because A has no default
    // value. The b set on its child must not turn up here.
    EXPECT_EQ(Read(registry, kHKCU, "a", nullptr), std::nullopt);
    EXPECT_NE(registry.FindKey(kHKCU, "A"), nullptr);
    EXPECT_TRUE(registry.FindKey(kHKCU, "A")->values.empty());
    EXPECT_EQ(Read(registry, kHKCU, "A\\B", nullptr), Text("b"));
    // A name that merely starts another key's is no parent of it.
    EXPECT_EQ(registry.FindKey(kHKCU, "AB\\"), nullptr);
    EXPECT_NE(registry.FindKey(kHKCU, "AB"), nullptr);
    EXPECT_EQ(registry.FindKey(kHKCU, "Z"), nullptr); // under another root
    EXPECT_NE(registry.FindKey(platform::RegistryRoot::LocalMachine, "z"), nullptr);
}

TEST(RegistryTest, LongKeyLinesAreReadWhole) {
    // 100,000 levels in one 200 KB line: every parent exists and the key's
    // value reads; a parent's path is not stored once per level.
    std::string path = "K";
    while (path.size() < 200'000)
        path += "\\k";
    // The loop adds two characters at a time to the single K and stops at 200,001. Names therefore
    // stand at even indexes and backslashes at odd ones, which the lengths below depend on.
    std::string file = kV5 + "[HKCU\\" + path + "]\n@=\"deep\"\n";
    // And many long lines beside it, each a key of its own.
    for (int i = 0; i < 40; ++i)
        file +=
            "[HKCU\\" + path.substr(0, 100'000) + std::to_string(i) + "]\n\"N\"=dword:00000001\n";
    const Registry registry = RegistryFile::Parse(file);

    // Reads the deepest key by its full path, so a line cut short anywhere would lose it.
    EXPECT_EQ(Read(registry, kHKCU, path.c_str(), nullptr), Text("deep"));
    for (std::size_t length : {1u, 3u, 99'999u, 100'001u, 199'999u})
        EXPECT_NE(registry.FindKey(kHKCU, std::string_view(path).substr(0, length)), nullptr)
            << length;
    // One level deeper than the line goes, so nothing may be found.
    EXPECT_EQ(registry.FindKey(kHKCU, path + "\\k"), nullptr);
    // The first 100,000 characters end in a backslash, so the number after them is a complete key
    // name of its own: the 40 lines make sibling keys 0 to 39 under one long parent, and this is
    // the last of them.
    const std::string last = path.substr(0, 100'000) + "39";
    EXPECT_EQ(Read(registry, kHKCU, last.c_str(), "n"), (Bytes{1, 0, 0, 0}));
}

TEST(RegistryTest, EmptyOrGarbageIsAnEmptyRegistry) {
    // The inputs are an empty file, a byte order mark alone, stray bytes, an unclosed key line and
    // an unclosed string before any key. The stray bytes need an explicit length because they
    // begin with a NUL, which would otherwise end the string at once.
    for (const std::string& file : {std::string(), std::string("\xFF\xFE", 2),
                                    std::string("\x00\x01\x02\xFF", 4), kV5 + "[", kV5 + "@=\""}) {
        const Registry registry = RegistryFile::Parse(file);
        EXPECT_EQ(registry.FindKey(kHKCU, "A"), nullptr);
        EXPECT_NE(registry.FindKey(kHKCU, ""), nullptr); // the root itself
    }
}

// One key with a string default value, two named strings of different length and a dword, already
// open for each test.
class RegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        registry_ = RegistryFile::Parse(kV5 + "[HKCU\\A]\n@=\"1\"\n\"Three\"=\"abc\"\n"
                                              "\"Long\"=\"long text\"\n\"D\"=dword:7\n");
        // A fatal failure here keeps the test body from running on a key that isn't open.
        ASSERT_EQ(key_.Open(registry_, kHKCU, "A", RegistryAccess::QueryValue),
                  RegistryStatus::Success);
    }
    // Declared before the key opened on it, and so destroyed after it.
    Registry registry_;
    RegistryKey key_;
};

TEST_F(RegistryKeyTest, LargerValueIsMoreDataAndCopiesNothing) {
    char buffer[4] = {'x', 'x', 'x', 'x'};
    std::uint32_t size = sizeof buffer;
    EXPECT_EQ(key_.QueryValue("Long", buffer, &size), RegistryStatus::MoreData);
    // "long text" is nine characters and a NUL. The needed size is reported even though the read
    // fails, so a caller can come back with a large enough buffer.
    EXPECT_EQ(size, 10u);
    // The x marks are all still there: a value that doesn't fit is not copied in part.
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
}

TEST_F(RegistryKeyTest, StringIsItsTextAndNul) {
    unsigned char buffer[4] = {9, 9, 9, 9};
    std::uint32_t size = sizeof buffer;
    RegistryValueType type = RegistryValueType::None;
    // Four bytes exactly: three characters and the NUL.
    EXPECT_EQ(key_.QueryValue("three", buffer, &size, &type), RegistryStatus::Success);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, RegistryValueType::String);
    // The comparison takes in the NUL, which a comparison of C strings would leave unchecked.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("abc\0", 4));
    // A shorter string reads whole and says how short it is; the rest stays.
    size = sizeof buffer;
    // A null name asks for the default value, as an empty one does. The size had to be set again
    // first, because each read replaces it with the length it found.
    EXPECT_EQ(key_.QueryValue(nullptr, buffer, &size), RegistryStatus::Success);
    EXPECT_EQ(size, 2u);
    // The buffer still held abc and its NUL. Writing 1 and a NUL over the first two bytes leaves
    // the c and the old NUL behind them.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 4), std::string("1\0c\0", 4));
}

TEST_F(RegistryKeyTest, NullDataAsksForTheSize) {
    // A size of 0 would be too small for any real read, but with no buffer it is only an output
    // and the call succeeds.
    std::uint32_t size = 0;
    RegistryValueType type = RegistryValueType::None;
    EXPECT_EQ(key_.QueryValue("D", nullptr, &size, &type), RegistryStatus::Success);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, RegistryValueType::Dword);
    // With neither a buffer nor a size there is nowhere to put an answer, and the call is refused.
    EXPECT_EQ(key_.QueryValue("D", nullptr, nullptr), RegistryStatus::InvalidParameter);
}

TEST_F(RegistryKeyTest, MissingValueAndClosedKey) {
    std::uint32_t size = 4;
    char buffer[4];
    // A name the open key doesn't have is NotFound. After Close() even D, which does exist, gives
    // InvalidHandle.
    EXPECT_EQ(key_.QueryValue("none", buffer, &size), RegistryStatus::NotFound);
    key_.Close();
    EXPECT_FALSE(key_.IsOpen());
    EXPECT_EQ(key_.QueryValue("D", buffer, &size), RegistryStatus::InvalidHandle);
}

TEST_F(RegistryKeyTest, OpenFailsForMissingKeysAndKeepsNothingOpen) {
    // The key is already open on A from the set-up. A failed Open() doesn't fall back to that: the
    // earlier key is closed as well.
    EXPECT_EQ(key_.Open(registry_, kHKCU, "A\\B", RegistryAccess::QueryValue),
              RegistryStatus::NotFound);
    EXPECT_FALSE(key_.IsOpen());
    // The same name under the other root, where this file has put nothing.
    EXPECT_EQ(key_.Open(registry_, kHKCR, "A", RegistryAccess::QueryValue),
              RegistryStatus::NotFound);
    EXPECT_EQ(key_.Open(registry_, kHKCU, nullptr, RegistryAccess::QueryValue),
              RegistryStatus::InvalidParameter);
    // An empty path names the root itself and opens, whereas the null path just above is an
    // invalid parameter.
    EXPECT_EQ(key_.Open(registry_, kHKCU, "", RegistryAccess::QueryValue), RegistryStatus::Success);
}

// Loading from files and finding the user's file.
class RegistryFileTest : public ::testing::Test {
protected:
    // Gives each test an empty folder of its own and notes the environment variables the tests
    // change.
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "tessmark-registry-XXXXXX";
        // mkdtemp() writes the folder's real name over the X characters, so it needs the string's
        // own buffer, and the path may be taken from pattern only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, apart from one set to nothing. The value is
            // copied because later changes to the environment can invalidate the pointer from
            // getenv().
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            // A variable that was unset before is removed again; setting it to an empty string
            // would leave the environment different from how it was found.
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        std::filesystem::remove_all(folder_);
    }
    // The 1 lets setenv() replace a value that is already there.
    static void Set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

    // saved_ is filled and read back by position in this list. A test that changes another
    // variable has to add it here, or the change reaches the tests after it.
    static constexpr const char* kVariables[] = {"TESSMARK_REGISTRY_FILE", "XDG_CONFIG_HOME",
                                                 "HOME"};
    std::filesystem::path folder_;
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(RegistryFileTest, LoadsAFile) {
    const auto path = folder_ / "user.reg";
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before the load below opens it.
    std::ofstream(path) << kV5 << "[HKCU\\A]\n@=dword:1\n";
    EXPECT_EQ(Read(RegistryFile::LoadFile(path.string()), kHKCU, "A", nullptr), kOne);
}

TEST_F(RegistryFileTest, MissingOrUnreadableFileIsEmpty) {
    // Besides a missing file these are a folder, a device that never comes to an end, and an empty
    // path. The device means that loading can't simply read on until the data stops.
    for (const std::string& path : {(folder_ / "none.reg").string(), folder_.string(),
                                    std::string("/dev/zero"), std::string()})
        EXPECT_EQ(RegistryFile::LoadFile(path).FindKey(kHKCU, "A"), nullptr) << path;
}

TEST_F(RegistryFileTest, UserFilePathPrecedence) {
    Set("TESSMARK_REGISTRY_FILE", "/x/explicit.reg");
    Set("XDG_CONFIG_HOME", "/x/config");
    Set("HOME", "/x/home");
    // All three variables are set, and the one that names the file itself wins. Its value is used
    // as it stands, with nothing appended.
    EXPECT_EQ(RegistryFile::UserFilePath(), "/x/explicit.reg");
    Set("TESSMARK_REGISTRY_FILE", ""); // empty counts as unset
    // Next comes the configuration folder, with the subfolder and file name added to it.
    EXPECT_EQ(RegistryFile::UserFilePath(), "/x/config/Corvane/user.reg");
    unsetenv("TESSMARK_REGISTRY_FILE");
    Set("XDG_CONFIG_HOME", "");
    // An empty configuration folder counts as unset too, and the home folder's .config takes its
    // place.
    EXPECT_EQ(RegistryFile::UserFilePath(), "/x/home/.config/Corvane/user.reg");
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    // With nothing to go on the path is empty, which LoadFile() turns into an empty registry.
    EXPECT_EQ(RegistryFile::UserFilePath(), "");
}

TEST_F(RegistryFileTest, LoadUserFileReadsTheNamedFile) {
    const auto path = folder_ / "config" / "Corvane" / "user.reg";
    // Opening a stream creates the file but not the folders above it.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << kV5 << "[HKCU\\A]\n@=dword:1\n";
    // The explicit file name would take precedence, so a value set by whoever runs the tests must
    // be out of the way.
    unsetenv("TESSMARK_REGISTRY_FILE");
    Set("XDG_CONFIG_HOME", (folder_ / "config").string());
    EXPECT_EQ(Read(Registry::LoadUserFile(), kHKCU, "A", nullptr), kOne);
}

} // namespace
