// New temporary files: created exclusively, private, where TMPDIR says.
#include "platform/TempFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh, empty folder as TMPDIR, so the files that CreateTemporaryStream leaves
// can be counted and examined. SetUp makes the folder and saves the old TMPDIR; TearDown puts that
// value back and deletes the folder with its contents. Tests may therefore change TMPDIR as they
// like.
class TempFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable string.
        std::string pattern = ::testing::TempDir() + "tessmark-temp-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        const char* saved = std::getenv("TMPDIR");
        // Copied before setenv, which may invalidate getenv's pointer. An empty optional means
        // unset, as distinct from set to "".
        saved_ = saved ? std::optional<std::string>(saved) : std::nullopt;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_)
            setenv("TMPDIR", saved_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        fs::remove_all(folder_);
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_))
            files.push_back(entry.path());
        return files;
    }

    fs::path folder_;
    std::optional<std::string> saved_;
};

TEST_F(TempFileTest, CreatesAPrivateFileNamedByPrefix) {
    // Even with nothing masked, the file is the owner's alone.
    const mode_t previousMask = umask(0);
    std::FILE* stream = platform::CreateTemporaryStream("OrtelErrLog");
    // Restored before the assertion, because a failing ASSERT would leave the test with the mask
    // still 0.
    umask(previousMask);
    ASSERT_NE(stream, nullptr);
    EXPECT_GE(std::fputs("line\n", stream), 0);
    std::fclose(stream);

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    EXPECT_EQ(name.rfind("OrtelErrLog", 0), 0u) << name;
    // 11 characters of prefix and 6 more that make the name unique.
    EXPECT_EQ(name.size(), 17u) << name;
    struct stat status {};
    ASSERT_EQ(lstat(files[0].c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // 07777 also covers the set-id and sticky bits, so none of those may be set either.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_size, 5);
}

TEST_F(TempFileTest, EveryCallMakesANewFile) {
    std::FILE* first = platform::CreateTemporaryStream("OrtelErrLog");
    std::FILE* second = platform::CreateTemporaryStream("OrtelErrLog");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::fclose(first);
    std::fclose(second);
    EXPECT_EQ(Files().size(), 2u);
}

TEST_F(TempFileTest, MissingFolderGivesNoStream) {
    setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
    EXPECT_EQ(platform::CreateTemporaryStream("OrtelErrLog"), nullptr);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(platform::CreateTemporaryStream(nullptr), nullptr);
}

TEST_F(TempFileTest, FolderIsTmpWithoutTmpdir) {
    EXPECT_EQ(platform::TemporaryFolder(), folder_.string());
    // An empty TMPDIR counts as no TMPDIR.
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(platform::TemporaryFolder(), "/tmp");
    unsetenv("TMPDIR");
    EXPECT_EQ(platform::TemporaryFolder(), "/tmp");
}

} // namespace
