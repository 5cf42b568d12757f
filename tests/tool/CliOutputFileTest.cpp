// -o FILE beyond a plain new file: the target's mode, symbolic links,
// devices and FIFOs written in place, and the temporary file removed when a
// signal ends the process.
#include "CliProcess.h"
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using clitest::CliProcess;
using clitest::ProcessSetup;
using clitest::ReadFile;
using clitest::RunCli;
using clitest::TempDir;

// The names in `folder`, sorted.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

class CliOutputFile : public ::testing::Test {
protected:
    std::string Input(const std::string& markup) { return dir.Write("in.xml", markup); }

    TempDir dir;
};

TEST_F(CliOutputFile, AnExistingFileKeepsItsMode) {
    const std::string input = Input("<body>new</body>");
    for (const mode_t mode : {0600, 0640, 0444, 0755}) {
        const fs::path out = dir.Path() / "out.txt";
        fs::remove(out);
        ASSERT_EQ(::close(::open(out.c_str(), O_WRONLY | O_CREAT, 0600)), 0);
        ASSERT_EQ(::chmod(out.c_str(), mode), 0);
        const auto result = RunCli({"render", input, "-o", out.string()});
        ASSERT_EQ(result.exitCode, 0) << std::oct << mode << " " << result.err;
        EXPECT_EQ(ReadFile(out), "new\n");
        EXPECT_EQ(ModeOf(out) & 07777, mode) << std::oct << mode;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"in.xml", "out.txt"}));
    }
}

TEST_F(CliOutputFile, ASymbolicLinkIsWrittenThroughAndStaysALink) {
    const std::string input = Input("<body>new</body>");
    fs::create_directory(dir.Path() / "real");
    dir.Write("real/target.txt", "old\n");
    ASSERT_EQ(::chmod((dir.Path() / "real/target.txt").c_str(), 0600), 0);
    // A relative link to a relative link, read from each link's own folder.
    fs::create_directory(dir.Path() / "links");
    fs::create_symlink("../real/target.txt", dir.Path() / "links/first");
    fs::create_symlink("links/first", dir.Path() / "second");
    // A link whose target does not exist yet: the target is created.
    fs::create_symlink("real/created.txt", dir.Path() / "dangling");

    for (const char* link : {"second", "links/first", "dangling"}) {
        const auto result = RunCli({"render", input, "-o", (dir.Path() / link).string()});
        ASSERT_EQ(result.exitCode, 0) << link << ": " << result.err;
        EXPECT_TRUE(fs::is_symlink(dir.Path() / link)) << link;
    }
    EXPECT_EQ(ReadFile(dir.Path() / "real/target.txt"), "new\n");
    EXPECT_EQ(ModeOf(dir.Path() / "real/target.txt") & 0777, 0600u);
    EXPECT_EQ(ReadFile(dir.Path() / "real/created.txt"), "new\n");
    EXPECT_EQ(fs::read_symlink(dir.Path() / "second"), "links/first");
    EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"created.txt", "target.txt"}))
        << "the temporary file went beside the target, and is gone";
    EXPECT_EQ(Names(dir.Path() / "links"), std::vector<std::string>{"first"});

    fs::create_symlink("loop", dir.Path() / "loop");
    const auto loop = RunCli({"render", input, "-o", (dir.Path() / "loop").string()});
    EXPECT_EQ(loop.exitCode, 1);
    EXPECT_NE(loop.err.find("cannot follow the symbolic link"), std::string::npos) << loop.err;
}

// A device node of our own where this process may make one (as root, so
// that a fault could replace only it); else the system's.
std::string Device(const TempDir& dir, const char* name, unsigned minor) {
    const fs::path path = dir.Path() / name;
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, minor)) == 0)
        return path.string();
    return std::string("/dev/") + name;
}

TEST_F(CliOutputFile, ADeviceIsWrittenInPlaceAndItsFailureReported) {
    const std::string input = Input("<body>new</body>");
    const std::string null = Device(dir, "null", 3);
    const std::string full = Device(dir, "full", 7);

    const auto toNull = RunCli({"render", input, "-o", null});
    EXPECT_EQ(toNull.exitCode, 0) << toNull.err;
    EXPECT_TRUE(S_ISCHR(ModeOf(null))) << null << " was replaced";

    const auto toFull = RunCli({"render", input, "-o", full});
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_EQ(toFull.err, "tessmark: cannot write the output: cannot write '" + full +
                              "': " + std::strerror(ENOSPC) + "\n");
    EXPECT_TRUE(S_ISCHR(ModeOf(full))) << full << " was replaced";
    std::vector<std::string> names = Names(dir.Path());
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n == "null" || n == "full"; }),
                names.end());
    EXPECT_EQ(names, std::vector<std::string>{"in.xml"}) << "no temporary file anywhere";

    const auto toFolder = RunCli({"render", input, "-o", dir.Path().string()});
    EXPECT_EQ(toFolder.exitCode, 1);
    EXPECT_NE(toFolder.err.find(std::strerror(EISDIR)), std::string::npos) << toFolder.err;
}

TEST_F(CliOutputFile, AFifoIsWrittenInPlaceForItsReader) {
    const std::string input = Input("<body>through the pipe</body>");
    const fs::path fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Its reader is open before the run, without waiting for a writer, so
    // that a run that replaced the FIFO leaves it with nothing to read.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const auto result = RunCli({"render", input, "-o", fifo.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    char buffer[256];
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "through the pipe\n");
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo", "in.xml"}));
}

// Waits until `folder` holds a file whose name starts with `prefix`; false
// when none came (the process ended, or a minute passed).
bool AwaitFile(const fs::path& folder, const std::string& prefix, pid_t process) {
    for (int round = 0; round < 6000; ++round) {
        for (const std::string& name : Names(folder))
            if (name.rfind(prefix, 0) == 0)
                return true;
        if (::kill(process, 0) != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(CliOutputFile, ASignalThatEndsTheRunRemovesTheTemporaryFile) {
    // The mark-up comes through a FIFO that stays open and empty, so the run
    // waits with its temporary file made.
    const fs::path fifo = dir.Path() / "markup";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    dir.Write("out.txt", "old\n");
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM}) {
        CliProcess run({"render", fifo.string(), "-o", (dir.Path() / "out.txt").string()});
        ASSERT_TRUE(AwaitFile(dir.Path(), ".out.txt.", run.Pid())) << strsignal(signal);
        ASSERT_EQ(::kill(run.Pid(), signal), 0);
        const auto result = run.Wait();
        EXPECT_EQ(result.exitCode, 128 + signal) << strsignal(signal) << ": " << result.err;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"markup", "out.txt"}))
            << strsignal(signal);
        EXPECT_EQ(ReadFile(dir.Path() / "out.txt"), "old\n");
    }
    ::close(writer);
}

TEST_F(CliOutputFile, PassingTheFileSizeLimitRemovesTheTemporaryFile) {
    const std::string input = Input("<body>" + std::string(1000, 'x') + "</body>");
    dir.Write("out.txt", "old\n");
    ProcessSetup setup;
    setup.fileSizeLimit = 100; // the write of the output passes it: SIGXFSZ
    CliProcess run({"render", input, "-o", (dir.Path() / "out.txt").string()}, setup);
    const auto result = run.Wait();
    EXPECT_EQ(result.exitCode, 128 + SIGXFSZ) << result.err;
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"in.xml", "out.txt"}));
    EXPECT_EQ(ReadFile(dir.Path() / "out.txt"), "old\n");
}

} // namespace
