// Runs that are interrupted or overlap, and archive text on its way to stderr: a signal ends the
// run in order with the old file whole, two runs into one folder leave one whole file, a hard
// link is replaced and not written through, and control characters never reach stderr raw.
#include "robustness_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace robustness {
namespace {

constexpr uint64_t ONE_GIB = 1ull << 30;

// One member BIG.DAT of a gigabyte of zeros (tests/fixtures/zeros_1g.lzh, made with jlha): it
// takes long enough to decode that a run can be caught while writing it.
ImageSpec ZerosImage() {
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.members =
        ReadArchiveMembers(ReadFile(fs::path(QUORVANE_SOURCE_DIR) / "tests/fixtures/zeros_1g.lzh"));
    return desc;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string().starts_with(".quorvane-")) {
            names.push_back(entry.path().filename().string());
        }
    }
    return names;
}

// The process and its descendants (batch mode's image processes).
std::vector<pid_t> ProcessTree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (size_t i = 0; i < tree.size(); ++i) {
        std::ifstream children("/proc/" + std::to_string(tree[i]) + "/task/" +
                               std::to_string(tree[i]) + "/children");
        for (pid_t child = 0; children >> child;) {
            tree.push_back(child);
        }
    }
    return tree;
}

// Waits until a run (pid or one of its descendants) has an output file in dir open and written
// to, named or not yet; false after a minute.
bool WaitForWriting(pid_t pid, const fs::path& dir) {
    std::string prefix = dir.lexically_normal().string();
    while (prefix.size() > 1 && prefix.back() == '/') {
        prefix.pop_back();
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        for (pid_t process : ProcessTree(pid)) {
            std::error_code error;
            fs::path fds = "/proc/" + std::to_string(process) + "/fd";
            for (const fs::directory_entry& entry : fs::directory_iterator(fds, error)) {
                std::string target = fs::read_symlink(entry.path(), error).string();
                struct stat info {};
                bool inDir = target.starts_with(prefix + "/") &&
                             target.find('/', prefix.size() + 1) == std::string::npos;
                bool beingWritten = target.ends_with(" (deleted)") ||
                                    target.find("/.quorvane-") != std::string::npos;
                if (inDir && beingWritten && stat(entry.path().c_str(), &info) == 0 &&
                    info.st_size > 0) {
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// True when the file is exactly a gigabyte of zeros.
bool IsGigabyteOfZeros(const fs::path& path) {
    std::error_code error;
    if (fs::file_size(path, error) != ONE_GIB) {
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (uint64_t left = ONE_GIB; left > 0; left -= block.size()) {
        if (!in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
            std::any_of(block.begin(), block.end(), [](char c) { return c != 0; })) {
            return false;
        }
    }
    return true;
}

class ReliabilityTest : public RobustnessTest {};

// A killed run's temporary file (nobody holds its lock) goes with the next run that reaches its
// folder, also when that run writes nothing: a test and a listing of the image beside it, and
// an extraction whose one member the user declines to overwrite.
TEST_F(ReliabilityTest, RunsThatWriteNothingRemoveKilledRunsTemporaries) {
    const std::string leftover = ".quorvane-A.TXT-0badf00d"; // a killed run's: nobody holds it locked
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.members = {StoredMember("A.TXT", "new")};
    InstallImage(BuildImage(desc));
    const fs::path image = DriveD() / "PROGRAM.EXE";
    for (const char* mode : {"-t", "-l"}) {
        SCOPED_TRACE(mode);
        WriteFile(DriveD() / leftover, "half");
        RunOptions options;
        options.commandLine = {mode, image.string()};
        RunResult run = RunQuorvane(options);
        EXPECT_EQ(run.exitCode, 0) << run.stderrText;
        EXPECT_EQ(Temporaries(DriveD()), std::vector<std::string>{});
    }
    fs::create_directories(Out(""));
    WriteFile(Out("A.TXT"), "old");
    WriteFile(Out(leftover), "half");
    RunOptions dialog;
    dialog.script = "key Enter\nanswer no\n";
    RunResult run = Run(ReadFile(image), dialog);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("A.TXT")), "old");
    EXPECT_EQ(Temporaries(Out("")), std::vector<std::string>{});
}

// SIGTERM, SIGHUP and SIGINT in the middle of a member that replaces a file: the run ends as
// Cancel would, with 128 + the signal, the exit event in the transcript, the old file whole and
// nothing else in the folder.
TEST_F(ReliabilityTest, StopSignalsEndTheRunWithTheOldFileWhole) {
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        WriteFile(Out("BIG.DAT"), "the old file");
        RunOptions options;
        bool caught = false;
        options.whileRunning = [&](pid_t pid) {
            caught = WaitForWriting(pid, Out(""));
            kill(pid, signal);
        };
        RunResult run = Run(BuildImage(ZerosImage()), options);
        EXPECT_TRUE(caught);
        EXPECT_EQ(run.exitCode, 128 + signal) << run.stderrText;
        ASSERT_FALSE(run.events.empty());
        EXPECT_EQ(run.events.back()["event"], "exit");
        EXPECT_EQ(run.events.back()["code"], std::to_string(128 + signal));
        EXPECT_NE(run.stderrText.find(std::string("stopped by SIG") + sigabbrev_np(signal)),
                  std::string::npos)
            << run.stderrText;
        EXPECT_EQ(ReadFile(Out("BIG.DAT")), "the old file");
        EXPECT_TRUE(Temporaries(Out("")).empty());
    }
}

// Batch mode stops the same way on SIGINT (as from Ctrl+C in a terminal): one image in this
// process, and several images at a time, where the signal goes on to each of them.
TEST_F(ReliabilityTest, BatchModeStopsOnSigintWithNothingHalfWritten) {
    WriteFile(DriveD() / "ONE.EXE", BuildImage(ZerosImage()));
    WriteFile(DriveD() / "TWO.EXE", BuildImage(ZerosImage()));
    const fs::path out = DriveD() / "BATCH";
    struct Case {
        const char* what;
        std::vector<std::string> images;
        fs::path writing; // the folder where a file is being written
    } cases[] = {
        {"one image", {"ONE.EXE"}, out / "ONE"},
        {"two images at a time", {"ONE.EXE", "TWO.EXE"}, out / "ONE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        RunOptions options;
        options.commandLine = {"-x", "--jobs", "2", "-o", out.string()};
        for (const std::string& image : c.images) {
            options.commandLine.push_back((DriveD() / image).string());
        }
        bool caught = false;
        options.whileRunning = [&](pid_t pid) {
            caught = WaitForWriting(pid, c.writing);
            kill(pid, SIGINT);
        };
        RunResult run = RunQuorvane(options);
        EXPECT_TRUE(caught);
        EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.stderrText;
        EXPECT_NE(run.stderrText.find("stopped by SIGINT"), std::string::npos) << run.stderrText;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(out)) {
            EXPECT_TRUE(entry.is_directory()) << "left: " << entry.path();
        }
    }
}

// Two images write BIG.DAT into one folder: the first is stopped while it writes, the second
// runs to its end, then the first goes on. The name was new to the first run, so the file the
// second one made there stays whole and the first says it kept it; no hidden name remains.
TEST_F(ReliabilityTest, OverlappingRunsLeaveOneWholeFile) {
    ImageSpec small;
    small.defaultDir = "D:\\OUT";
    small.members = {StoredMember("BIG.DAT", "the second image's file")};
    const fs::path secondImage = DriveD() / "SECOND.EXE";
    WriteFile(secondImage, BuildImage(small));
    fs::create_directories(Out(""));

    RunOptions first;
    RunResult second;
    std::string whileFirstWasStopped;
    first.whileRunning = [&](pid_t pid) {
        ASSERT_TRUE(WaitForWriting(pid, Out("")));
        kill(pid, SIGSTOP);
        RunOptions options;
        options.image = secondImage;
        options.machineDir = DriveC();
        options.workDir = DriveD();
        second = RunQuorvane(options);
        whileFirstWasStopped = ReadFile(Out("BIG.DAT"));
        kill(pid, SIGCONT);
    };
    RunResult run = Run(BuildImage(ZerosImage()), first);
    EXPECT_EQ(second.exitCode, 1) << second.stderrText;
    EXPECT_EQ(whileFirstWasStopped, "the second image's file");
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("BIG.DAT")), "the second image's file");
    EXPECT_NE(run.stderrText.find("kept "), std::string::npos) << run.stderrText;
    EXPECT_TRUE(Temporaries(Out("")).empty());
}

// A second copy of an image that is being extracted ends at once and names the running one.
TEST_F(ReliabilityTest, SecondCopyNamesTheRunningOne) {
    RunOptions first;
    RunResult second;
    first.whileRunning = [&](pid_t pid) {
        ASSERT_TRUE(WaitForWriting(pid, Out("")));
        kill(pid, SIGSTOP);
        RunOptions options;
        options.image = DriveD() / "PROGRAM.EXE";
        options.machineDir = DriveC();
        options.workDir = DriveD();
        second = RunQuorvane(options);
        kill(pid, SIGCONT);
        EXPECT_NE(
            second.stderrText.find("quorvane: another copy of this image is running (process " +
                                   std::to_string(pid) + ")"),
            std::string::npos)
            << second.stderrText;
    };
    RunResult run = Run(BuildImage(ZerosImage()), first);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.Events("dialog").empty());
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(IsGigabyteOfZeros(Out("BIG.DAT")));
}

// An existing file hard-linked to one outside the drives is replaced by the new file; the file
// outside keeps its bytes.
TEST_F(ReliabilityTest, HardLinkedFileIsReplacedNotWrittenThrough) {
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.members = {StoredMember("A.TXT", "from the archive")};
    fs::create_directories(Out(""));
    WriteFile(Out("A.TXT"), "someone else's file");
    const fs::path outside = DriveD().parent_path() / "outside.txt";
    fs::create_hard_link(Out("A.TXT"), outside);
    RunResult run = Run(BuildImage(desc));
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("A.TXT")), "from the archive");
    EXPECT_EQ(ReadFile(outside), "someone else's file");
}

// Escape sequences in the caption, the notice and the command after extraction: stderr shows
// them as \x1b and never holds the control bytes; the transcript keeps the exact text.
TEST_F(ReliabilityTest, ControlCharactersReachStderrOnlyAsText) {
    const std::string hostile = "\x1b]0;t\x07\x1b[2J\x1b[31m";
    ImageSpec desc;
    desc.caption = "Cap" + hostile;
    desc.defaultDir = "D:\\OUT";
    desc.runCommand = "RUN" + hostile + ".EXE";
    desc.members = {StoredMember("!", "Notice" + hostile), StoredMember("A.TXT", "a")};
    RunResult run = Run(BuildImage(desc));
    EXPECT_EQ(run.stderrText.find('\x1b'), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('\x07'), std::string::npos) << run.stderrText;
    const std::string shown = "\\x1b]0;t\\x07\\x1b[2J\\x1b[31m";
    EXPECT_NE(run.stderrText.find("[Cap" + shown + "] Notice" + shown), std::string::npos)
        << run.stderrText;
    EXPECT_NE(run.stderrText.find("RUN" + shown + ".EXE"), std::string::npos) << run.stderrText;
    std::vector<Event> boxes = run.Events("box");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0]["caption"], "Cap" + hostile);
    EXPECT_EQ(boxes[0]["text"], "Notice" + hostile);
    ASSERT_EQ(run.Events("run").size(), 1u);
    EXPECT_EQ(run.Events("run")[0]["file"], "RUN" + hostile + ".EXE");

    // Batch mode's table on a terminal the same.
    RunOptions list;
    list.commandLine = {"-l", (DriveD() / "PROGRAM.EXE").string()};
    RunResult listed = RunQuorvane(list);
    EXPECT_EQ(listed.stdoutText.find('\x1b'), std::string::npos) << listed.stdoutText;
    EXPECT_NE(listed.stdoutText.find("Cap" + shown), std::string::npos) << listed.stdoutText;
    EXPECT_NE(listed.stdoutText.find("Notice" + shown), std::string::npos) << listed.stdoutText;
}

} // namespace
} // namespace robustness

namespace robustness {
namespace {

// Each way a member can fail over an existing file leaves that file whole under its name, with
// nothing else in the folder, on unnamed files and on the hidden-name way alike: a CRC error, a
// write error (the file-size limit), Cancel (Escape while it is written), and a stop signal.
class FailedReplacementTest : public ReliabilityTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FailedReplacementTest, LeavesTheOldFileWhole) {
    const std::string big(256 * 1024, 'n');
    MemberSpec broken = StoredMember("F.TXT", "broken member");
    broken.crc = 0xBEEF;
    struct Case {
        const char* what;
        MemberSpec member;
        std::string script;
        int fileSizeLimit;
        int signal;
    } cases[] = {
        {"CRC error", broken, "", 0, 0},
        {"write error", StoredMember("F.TXT", big), "", 64 * 1024, 0},
        {"cancel", StoredMember("F.TXT", big + big + big + big), "key Enter\nkey Escape\n", 0, 0},
        {"SIGTERM", {}, "", 0, SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out(""));
        fs::create_directories(Out(""));
        WriteFile(Out("F.TXT"), "the old file");
        ImageSpec image = c.signal != 0 ? ZerosImage() : ImageSpec();
        if (c.signal == 0) {
            image.defaultDir = "D:\\OUT";
            image.members = {c.member};
        } else {
            image.members[0].name = "F.TXT";
        }
        image.flags = 0x02; // replace without asking
        RunOptions options;
        options.script = c.script;
        options.fileSizeLimit = c.fileSizeLimit;
        if (GetParam()) {
            options.env["QUORVANE_HIDDEN_NAMES"] = "1";
        }
        if (c.signal != 0) {
            options.whileRunning = [&](pid_t pid) {
                EXPECT_TRUE(WaitForWriting(pid, Out("")));
                kill(pid, c.signal);
            };
        }
        RunResult run = Run(BuildImage(image), options);
        EXPECT_EQ(ReadFile(Out("F.TXT")), "the old file") << run.stderrText;
        std::vector<std::string> left;
        for (const fs::directory_entry& entry : fs::directory_iterator(Out(""))) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, std::vector<std::string>{"F.TXT"});
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, FailedReplacementTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HiddenName") : std::string("Unnamed");
                         });

} // namespace
} // namespace robustness
