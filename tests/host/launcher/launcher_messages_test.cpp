// What the launcher says around a run: the files written, the other copy, words after IMAGE
// that look like its options, standard input and output for script and transcript, and the
// errors of its own options.
#include "kernel/instance_lock.h"
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testing_support::BuildImage;
using testing_support::ImageSpec;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunQuorvane;
using testing_support::StoredMember;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

struct Shell {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A shell command line with the launcher as $Q, in the directory; stdin from input.
Shell RunShell(const TempDir& dir, const std::string& command, const std::string& input = "") {
    WriteFile(dir / "in", input);
    std::string line = "cd '" + dir.path().string() + "' && Q='" + QUORVANE_BIN + "' && " +
                       command + " <in >out 2>err";
    int status = std::system(line.c_str());
    Shell shell;
    shell.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    shell.out = ReadFile(dir / "out");
    shell.err = ReadFile(dir / "err");
    return shell;
}

class LauncherMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "work");
        ImageSpec layout;
        layout.defaultDir = "D:\\OUT";
        layout.members = {StoredMember("A.TXT", "a"), StoredMember("SUB\\B.TXT", "b")};
        WriteFile(dir_ / "setup.exe", BuildImage(layout));
    }
    // The launcher with its machine and work drive in the directory.
    std::string Q() const { return "$Q --machine c -C work"; }
    TempDir dir_;
};

// The files go to the folder the user names; the summary names it, and a run that writes
// nothing says so.
TEST_F(LauncherMessages, TheFoldersThatReceivedFilesAreNamed) {
    Shell run = RunShell(dir_, Q() + " --ui script setup.exe");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("quorvane: wrote 2 files under work/OUT\n"), std::string::npos)
        << run.err;
    Shell cancelled = RunShell(dir_, Q() + " --ui script --script in setup.exe", "key Escape\n");
    EXPECT_NE(cancelled.err.find("quorvane: wrote no files\n"), std::string::npos) << cancelled.err;
}

// The README's example: %WORK% is the machine's TEMP folder, which lies in the hidden machine
// folder under the home directory, and the summary says where that is.
TEST_F(LauncherMessages, WorkIsTheMachinesTempFolderAndTheSummarySaysWhere) {
    ImageSpec layout;
    layout.defaultDir = "%WORK%\\APP";
    layout.members = {StoredMember("A.TXT", "a")};
    WriteFile(dir_ / "work.exe", BuildImage(layout));
    fs::create_directories(dir_ / "home");
    Shell run = RunShell(dir_, "HOME=\"$PWD/home\" XDG_DATA_HOME= TEMP=/tmp TMP=/tmp $Q -C "
                               "work --ui script --transcript t.jsonl work.exe");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(ReadFile(dir_ / "t.jsonl").find("\"100\":\"C:\\\\WINDOWS\\\\TEMP\\\\APP\""),
              std::string::npos)
        << ReadFile(dir_ / "t.jsonl");
    EXPECT_EQ(ReadFile(dir_ / "home/.local/share/quorvane/drive_c/WINDOWS/TEMP/APP/A.TXT"), "a");
    EXPECT_NE(
        run.err.find(
            "quorvane: wrote 1 file under ~/.local/share/quorvane/drive_c/WINDOWS/TEMP/APP\n"),
        std::string::npos)
        << run.err;
}

// Batch extraction hands its --env settings to the same machine environment: a member aimed at
// %WORK% lands in the machine's TEMP folder, or where --env puts TEMP.
TEST_F(LauncherMessages, BatchExtractionTakesTheMachinesEnvironment) {
    ImageSpec layout;
    layout.members = {StoredMember("%WORK%\\APP\\A.TXT", "a")}; // a member aimed at %WORK%
    WriteFile(dir_ / "work.exe", BuildImage(layout));
    Shell plain = RunShell(dir_, "TEMP=/tmp $Q -x -q -o dest --machine c work.exe");
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(ReadFile(dir_ / "c/WINDOWS/TEMP/APP/A.TXT"), "a");
    Shell set = RunShell(dir_, "$Q -x -q -o dest --machine c --env 'temp=D:\\X' work.exe");
    EXPECT_EQ(set.exitCode, 0) << set.err;
    EXPECT_EQ(ReadFile(dir_ / "dest/work/X/APP/A.TXT"), "a");
}

// This process runs the image as far as the one-copy rule goes: it holds the image's lock.
TEST_F(LauncherMessages, ASecondCopySaysWhichProcessRuns) {
    host::TakeInstanceLock((dir_ / "setup.exe").string());
    Shell second = RunShell(dir_, Q() + " --ui script setup.exe");
    host::ReleaseInstanceLock();
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_NE(second.err.find("another copy of this image is running (process " +
                              std::to_string(getpid()) + ")"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.err.find("wrote"), std::string::npos) << second.err;
}

TEST_F(LauncherMessages, WordsAndStreams) {
    struct Case {
        const char* what;
        std::string command;
        std::string input;
        int exitCode;
        std::vector<std::string> err; // each must be on standard error
        std::string out;              // must be on standard output
    } cases[] = {
        {"an option after IMAGE",
         Q() + " --ui script setup.exe --transcript t.jsonl",
         "",
         1,
         {"warning: '--transcript' comes after IMAGE and went to the program's command line"},
         ""},
        {"--script - reads standard input",
         Q() + " --script - setup.exe",
         "frobnicate\n",
         2,
         {"script", "1"},
         ""},
        {"--transcript - writes standard output",
         Q() + " --ui script --transcript - setup.exe",
         "",
         1,
         {},
         "{\"event\":\"exit\",\"code\":1}\n"},
        {"--script with another display",
         Q() + " --ui tty --script in setup.exe",
         "",
         2,
         {"--script works only with the script display"},
         ""},
        {"-C that does not exist",
         "$Q --machine c -C nowhere setup.exe",
         "",
         2,
         {"'nowhere' does not exist"},
         ""},
        {"--memory too large",
         Q() + " --memory 99999999999 setup.exe",
         "",
         2,
         {"at most 4194304 KiB"},
         ""},
        {"--env without a name", Q() + " --env =X setup.exe", "", 2, {"--env"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell run = RunShell(dir_, c.command, c.input);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& part : c.err) {
            EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
        }
        if (!c.out.empty()) {
            EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
        }
        if (c.exitCode == 2) {
            EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        }
    }
}

// The Windows loader refuses a file that is no program before anything runs; so does the
// launcher a program too short to hold the configuration block.
TEST_F(LauncherMessages, AnImageWithoutMzIsRefused) {
    WriteFile(dir_ / "text.exe", "PK\x03\x04 not a program");
    WriteFile(dir_ / "empty.exe", "");
    WriteFile(dir_ / "short.exe", "MZ");
    for (const char* name : {"text.exe", "empty.exe"}) {
        Shell run = RunShell(dir_, Q() + " --ui script --transcript t.jsonl " + name);
        EXPECT_EQ(run.exitCode, 2) << name;
        EXPECT_NE(run.err.find("not a DOS or Windows program"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
        EXPECT_EQ(ReadFile(dir_ / "t.jsonl"), "") << "the program must not start";
    }
    Shell truncated = RunShell(dir_, Q() + " --ui script --transcript t.jsonl short.exe");
    EXPECT_EQ(truncated.exitCode, 2) << truncated.err;
    EXPECT_NE(truncated.err.find("not a self-extracting image of this kind"), std::string::npos)
        << truncated.err;
    EXPECT_EQ(ReadFile(dir_ / "t.jsonl"), "") << "the program must not start";
}

TEST_F(LauncherMessages, HelpListsTheProgramsWordsAndEveryExitCode) {
    Shell help = RunShell(dir_, "$Q --help");
    EXPECT_EQ(help.exitCode, 0);
    for (const char* part :
         {"--env NAME=VALUE", "  -n ", "  -n- ", "  -c ", "  -c- ", "destination",
          "Options go before IMAGE", "  0 ", "  1 ", "  2 ", "  255 ", "--script FILE",
          "-: standard input", "-: standard output"}) {
        EXPECT_NE(help.out.find(part), std::string::npos) << part << "\n" << help.out;
    }
}

} // namespace
