// How tessmark finds and loads its module: --module, next to the executable,
// the installed layout, and the messages when loading fails.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using clitest::RunCli;
using clitest::TempDir;

// Both commands must give the same reason and print nothing to standard output; only the exit code
// depends on the command.
TEST(CliModuleLoading, AModuleThatCannotBeLoadedIsReportedWithDlerrorsText) {
    TempDir dir;
    // The file exists and opens, so the loader gets as far as its header, where 200 letters lack
    // the ELF magic bytes.
    const std::string notElf = dir.Write("Broken.so", std::string(200, 'x'));
    struct Case {
        std::string module;
        std::string errorPart;
    };
    // One case for each of three stages: opening the file, reading its header, and looking up the
    // factory symbol in a library that did load.
    const Case cases[] = {
        {"/nonexistent/Tessmark.so",
         "/nonexistent/Tessmark.so: cannot open shared object file: No such file or directory"},
        {notElf, notElf + ": invalid ELF header"},
        {NO_EXPORTS_MODULE,
         std::string(NO_EXPORTS_MODULE) + ": undefined symbol: ClassFactoryFunc"},
    };
    for (const Case& c : cases) {
        for (const char* command : {"render", "check"}) {
            const auto result = RunCli({"--module", c.module, command}, "tagged");
            // For check, 1 already means that the text is not tagged, so a load failure takes 2.
            // Render has no such answer and uses 1.
            EXPECT_EQ(result.exitCode, std::string(command) == "check" ? 2 : 1) << c.module;
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("tessmark: cannot load the module: " + c.errorPart),
                      std::string::npos)
                << result.err;
        }
    }
}

// The dynamic loader looks along its library path for a name without a slash, so the tool has to
// turn the name into a path for this to pass. RunCli's third argument is the folder the process
// runs in.
TEST(CliModuleLoading, ABareModuleNameIsAFileInTheCurrentFolder) {
    TempDir dir;
    fs::copy_file(FAKE_MODULE, dir.Path() / "Fake.so");
    const auto result = RunCli({"--module", "Fake.so", "check"}, "tagged", dir.Path().string());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "tagged text\n");
}

// A copy of tessmark at `relativeProgram` inside a fresh folder, and the fake
// module (when given) at `relativeModule`.
class CliModuleLayout : public ::testing::Test {
protected:
    // Returns the program's path, which the tests pass as RunCli's last argument. An empty
    // relativeModule leaves the program without a module.
    std::string Install(const std::string& relativeProgram, const std::string& relativeModule) {
        const fs::path program = dir.Path() / relativeProgram;
        fs::create_directories(program.parent_path());
        fs::copy_file(TESSMARK_CLI, program);
        if (!relativeModule.empty()) {
            // The module's folder may be given by climbing out of the program's: with ../lib,
            // prefix/bin/../lib would become prefix/lib before any folder is made.
            const fs::path module = (dir.Path() / relativeModule).lexically_normal();
            fs::create_directories(module.parent_path());
            fs::copy_file(FAKE_MODULE, module);
        }
        return program.string();
    }

    // GoogleTest makes a new fixture object for each test, so no test finds a module that another
    // one installed.
    TempDir dir;
};

TEST_F(CliModuleLayout, LoadsTessmarkSoNextToTheExecutable) {
    const std::string program = Install("build/tessmark", "build/Tessmark.so");
    const auto result = RunCli({"check"}, "tagged", {}, program);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(CliModuleLayout, LoadsTheInstalledModuleRelativeToTheExecutable) {
    // The build's own setting for the module folder is joined to the program's folder, so the test
    // follows the layout that is really installed.
    const std::string program =
        Install("prefix/bin/tessmark",
                std::string("prefix/bin/") + TESSMARK_INSTALLED_MODULE_DIR + "/Tessmark.so");
    const auto result = RunCli({"check"}, "tagged", {}, program);
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

TEST_F(CliModuleLayout, WithoutAModuleSaysWhereItLooked) {
    const std::string program = Install("bin/tessmark", "");
    const auto result = RunCli({"render"}, "x", {}, program);
    EXPECT_EQ(result.exitCode, 1);
    const std::string folder = (dir.Path() / "bin").string();
    // The loader's reason is given for the path beside the program; the installed path only has to
    // be mentioned.
    EXPECT_NE(result.err.find("cannot load the module: " + folder +
                              "/Tessmark.so: cannot open shared object file"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(folder + "/" + TESSMARK_INSTALLED_MODULE_DIR + "/Tessmark.so"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("--module PATH"), std::string::npos);
}

TEST(CliModuleLoading, TheBuiltToolFindsTheBuiltModule) {
    // No --module: the Tessmark.so built next to it.
    const auto result = RunCli({"check"}, "plain text");
    // A load failure would make check exit with 2, so 1 together with the verdict shows that the
    // module was loaded and answered.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "not tagged text\n");
}

} // namespace
