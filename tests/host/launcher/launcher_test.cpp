// The launcher's own checks: bad input is named in one line and ends with exit code 2 before
// the program starts.
#include "base/context.h"
#include "kernel/instance_lock.h"
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

struct Raw {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The launcher with exactly these arguments (quoted for the shell), standard input empty.
Raw RunRaw(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = std::string("'") + QUORVANE_BIN + "'";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    command += " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    Raw raw;
    raw.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    raw.out = ReadFile(dir / "out");
    raw.err = ReadFile(dir / "err");
    return raw;
}

TEST(Launcher, BadInputIsNamedAndEndsWithTwo) {
    TempDir dir;
    std::string image = (dir / "image.exe").string();
    WriteFile(image, testing_support::BuildImage({}));
    std::string zeros = (dir / "zeros.exe").string();
    WriteFile(zeros, "MZ" + std::string(1022, '\0')); // a program file, but no image
    WriteFile(dir / "plain", "a file, not a directory");
    std::string machine = (dir / "machine").string();
    struct Case {
        std::vector<std::string> args;
        const char* named; // what the one line must mention
    } cases[] = {
        {{}, "IMAGE"},
        {{"--machine", machine}, "IMAGE"},
        {{"--machine", machine, (dir / "missing.exe").string()}, "missing.exe"},
        {{"--machine", machine, dir.path().string()}, "not a regular file"},
        {{"--bogus", image}, "--bogus"},
        {{"-z", image}, "-z"},
        {{"--machine"}, "--machine"},
        {{"--machine", machine, "--ui", "script", image, "--memory"},
         nullptr}, // after IMAGE everything is the program's: not an error
        {{"--memory", "lots", image}, "lots"},
        {{"--memory", "0", image}, "--memory"},
        {{"--ui", "gui", image}, "gui"},
        {{"--machine", (dir / "plain" / "sub").string(), "--ui", "script", image}, "plain"},
        {{"--machine", machine, "--code-page", "NO-SUCH-PAGE", image}, "NO-SUCH-PAGE"},
        {{"--machine", machine, zeros}, "not a self-extracting image of this kind"},
        {{"--env", "MY VAR=1", image}, "MY VAR=1"},
        {{"-x", "--env", "MY VAR=1", image}, "MY VAR=1"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        Raw raw = RunRaw(dir, c.args);
        if (c.named == nullptr) {
            EXPECT_NE(raw.exitCode, 2) << shown << raw.err;
            continue;
        }
        EXPECT_EQ(raw.exitCode, 2) << shown;
        EXPECT_NE(raw.err.find(c.named), std::string::npos) << shown << "-> " << raw.err;
        EXPECT_EQ(raw.err.find('\n'), raw.err.size() - 1) << "one line: " << raw.err;
    }
}

TEST(Launcher, HelpAndVersion) {
    TempDir dir;
    Raw help = RunRaw(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: quorvane [OPTION...] IMAGE [ARG...]", 0), 0u) << help.out;
    Raw version = RunRaw(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("quorvane "), std::string::npos);
}

} // namespace

namespace {

using testing_support::BuildImage;
using testing_support::ImageSpec;
using testing_support::RunOptions;
using testing_support::RunQuorvane;

struct LauncherRun : ::testing::Test {
    TempDir dir;
    std::filesystem::path image = dir / "setup.exe";
    std::filesystem::path work = dir / "work";

    void SetUp() override {
        std::filesystem::create_directories(work);
        ImageSpec layout;
        layout.members.push_back({});
        layout.members.back().name = "A.TXT";
        layout.members.back().data = "hi";
        WriteFile(image, BuildImage(layout));
    }

    RunOptions Options() const {
        RunOptions options;
        options.image = image;
        options.workDir = work;
        options.machineDir = dir / "c";
        return options;
    }
};

// No memory for the record, or for the window behind it: the one box, then exit code 0.
TEST_F(LauncherRun, NotEnoughMemoryForRecordOrWindow) {
    const unsigned recordKiB = (sizeof(SfxContext) + 1023) / 1024;
    for (unsigned kib : {1u, recordKiB + 32}) {
        RunOptions options = Options();
        options.options = {"--memory", std::to_string(kib)};
        auto result = RunQuorvane(options);
        EXPECT_EQ(result.exitCode, 0) << kib;
        auto boxes = result.Events("box");
        ASSERT_EQ(boxes.size(), 1u) << kib << result.stderrText;
        EXPECT_EQ(boxes[0]["owner"], "null");
        EXPECT_EQ(boxes[0]["style"], "16");
        EXPECT_EQ(boxes[0]["caption"], "Quorvane");
        EXPECT_EQ(boxes[0]["text"], "Not Enough Memory.");
        EXPECT_TRUE(result.Events("dialog").empty());
        ASSERT_EQ(result.Events("exit").size(), 1u);
        EXPECT_EQ(result.Events("exit")[0]["code"], "0");
    }
}

// The arguments become the command line in the ANSI code page: the destination reaches the
// dialog and the files land there.
TEST_F(LauncherRun, ArgumentsBecomeTheCommandLine) {
    RunOptions options = Options();
    options.args = {"-c", "D:\\目的"};
    auto result = RunQuorvane(options);
    EXPECT_EQ(result.exitCode, 1) << result.stderrText;
    auto dialogs = result.Events("dialog");
    ASSERT_FALSE(dialogs.empty()) << result.stderrText;
    EXPECT_EQ(dialogs[0].items.at("100"), "D:\\目的");
    EXPECT_EQ(ReadFile(work / "目的" / "A.TXT"), "hi");
}

// While another process runs the image (this one, holding the one-copy lock as a run does), a
// new copy ends at once with 0, shows nothing, and says on stderr who runs it. The lock is
// keyed by the real path: another name for the same file counts as the same image.
TEST_F(LauncherRun, SecondCopyEndsAndNamesTheProcessThatRunsTheImage) {
    std::filesystem::create_symlink(image, dir / "other-name.exe");
    host::TakeInstanceLock(image.string());
    RunOptions options = Options();
    options.image = dir / "other-name.exe";
    auto second = RunQuorvane(options);
    host::ReleaseInstanceLock();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.Events("dialog").empty());
    EXPECT_TRUE(second.Events("box").empty());
    EXPECT_NE(second.stderrText.find("quorvane: another copy of this image is running (process " +
                                     std::to_string(getpid()) + ")"),
              std::string::npos)
        << second.stderrText;

    auto alone = RunQuorvane(Options()); // the holder is gone: a normal run
    EXPECT_EQ(alone.exitCode, 1);
    EXPECT_FALSE(alone.Events("dialog").empty());
    EXPECT_EQ(alone.stderrText.find("another copy"), std::string::npos) << alone.stderrText;
}

// Whoever can read the image may lock it (here another process with a shared lock, as
// `flock -s IMAGE` takes it, and this one with an exclusive one): runs are not stopped by that.
TEST_F(LauncherRun, LocksOnTheImageItselfDoNotStopARun) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t reader = fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        int fd = open(image.c_str(), O_RDONLY);
        char byte = flock(fd, LOCK_SH) == 0 ? 'y' : 'n';
        ssize_t written = write(ready[1], &byte, 1);
        (void)written;
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    auto shared = RunQuorvane(Options());
    kill(reader, SIGKILL);
    waitpid(reader, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(shared.exitCode, 1) << shared.stderrText;
    EXPECT_EQ(ReadFile(work / "A.TXT"), "hi");

    std::filesystem::remove(work / "A.TXT");
    int fd = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    auto exclusive = RunQuorvane(Options());
    close(fd);
    EXPECT_EQ(exclusive.exitCode, 1) << exclusive.stderrText;
    EXPECT_EQ(ReadFile(work / "A.TXT"), "hi");
}

// A transcript that cannot be opened stops the run before the program starts; one that fails
// while it is written is named once the run is over, and the run's exit code becomes 2.
TEST_F(LauncherRun, TranscriptThatCannotBeWrittenIsAnError) {
    RunOptions options = Options();
    options.options = {"--transcript", (dir / "missing" / "t.jsonl").string()};
    auto unopened = RunQuorvane(options);
    EXPECT_EQ(unopened.exitCode, 2);
    EXPECT_EQ(unopened.stderrText.find('\n'), unopened.stderrText.size() - 1)
        << "one line: " << unopened.stderrText;
    EXPECT_NE(unopened.stderrText.find("missing/t.jsonl"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(work / "A.TXT"));

    options.options = {"--transcript", "/dev/full"};
    auto full = RunQuorvane(options);
    EXPECT_EQ(full.exitCode, 2);
    EXPECT_NE(full.stderrText.find("quorvane: cannot write the transcript /dev/full: "),
              std::string::npos)
        << full.stderrText;
    EXPECT_EQ(ReadFile(work / "A.TXT"), "hi"); // the run itself went as usual
}

TEST_F(LauncherRun, ScriptThatCannotBeUnderstoodStopsBeforeTheProgram) {
    RunOptions options = Options();
    options.script = "click 1\nfrobnicate now\n";
    auto result = RunQuorvane(options);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.stderrText.find("2"), std::string::npos) << result.stderrText; // the line
    EXPECT_TRUE(result.events.empty());
    EXPECT_FALSE(std::filesystem::exists(work / "A.TXT"));
}

} // namespace
