// What the host says beside the program: the cause of a failed DOS call with the box it led to
// (transcript and standard error), and the files written, whatever the display.
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using testing_support::BuildImage;
using testing_support::ImageSpec;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunQuorvane;
using testing_support::RunResult;
using testing_support::StoredMember;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

namespace fs = std::filesystem;

constexpr uint8_t OVERWRITE_WITHOUT_ASKING = 0x02;

class HostMessages : public ::testing::Test {
  protected:
    void SetUp() override { fs::create_directories(work()); }

    fs::path work() const { return dir_ / "work"; }

    RunResult Run(const ImageSpec& layout, RunOptions options = {}) {
        WriteFile(dir_ / "setup.exe", BuildImage(layout));
        options.image = dir_ / "setup.exe";
        options.workDir = work();
        options.machineDir = dir_ / "c";
        options.env.emplace("TZ", "UTC");
        return RunQuorvane(options);
    }

    TempDir dir_;
};

ImageSpec OneFile(const std::string& destination, const std::string& data = "x") {
    ImageSpec layout;
    layout.defaultDir = destination;
    layout.flags = OVERWRITE_WITHOUT_ASKING;
    layout.members = {StoredMember("A.TXT", data)};
    return layout;
}

struct CauseCase {
    const char* what;
    std::string destination;
    std::function<void(const fs::path& work)> prepare;
    const char* box;                // the program's own text, unchanged
    std::vector<std::string> cause; // what the cause must say, in order
};

TEST_F(HostMessages, TheCauseOfAFailedCallStandsBesideItsBox) {
    const CauseCase cases[] = {
        {"a read-only file",
         "D:\\OUT",
         [](const fs::path& work) {
             fs::create_directories(work / "OUT");
             WriteFile(work / "OUT" / "A.TXT", "old");
             chmod((work / "OUT" / "A.TXT").c_str(), 0444);
         },
         "Open Error",
         {"cannot create D:\\OUT\\A.TXT (", "/work/OUT/A.TXT): the file is read-only"}},
        {"a missing drive",
         "Q:\\OUT",
         [](const fs::path&) {},
         "Open Error",
         {"cannot create Q:\\OUT\\A.TXT: the machine has no drive Q:"}},
        {"a folder where the file goes",
         "D:\\OUT",
         [](const fs::path& work) { fs::create_directories(work / "OUT" / "A.TXT"); },
         "Open Error",
         {"cannot create D:\\OUT\\A.TXT (", "): a directory is in the way"}},
        {"a read-only drive",
         "Z:\\OUT",
         [](const fs::path&) {},
         "Open Error",
         {"cannot create Z:\\OUT\\A.TXT", "the drive is read-only"}},
    };
    for (const CauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(work());
        fs::create_directories(work());
        c.prepare(work());
        RunResult run = Run(OneFile(c.destination));
        std::vector<testing_support::Event> boxes = run.Events("box");
        ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
        EXPECT_NE(boxes[0]["text"].find(c.box), std::string::npos) << boxes[0].raw;
        ASSERT_TRUE(boxes[0].has("cause")) << boxes[0].raw;
        const std::string& cause = boxes[0]["cause"];
        size_t at = 0;
        for (const std::string& part : c.cause) {
            at = cause.find(part, at);
            ASSERT_NE(at, std::string::npos) << "'" << part << "' in " << cause;
        }
        // The script display's line for the box carries the same text.
        EXPECT_NE(run.stderrText.find("cause: " + cause), std::string::npos) << run.stderrText;
    }
}

// Boxes that follow no failed call carry no cause, also when a call failed long before (the
// probe for an existing file fails for every new member).
TEST_F(HostMessages, ABoxWithoutAFailedCallHasNoCause) {
    ImageSpec layout = OneFile("D:\\OUT");
    layout.members.push_back(StoredMember("B.TXT", "data"));
    layout.members.back().crc = 0x1234; // a CRC error on a file that was written fine
    RunResult run = Run(layout);
    std::vector<testing_support::Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_NE(boxes[0]["text"].find("B.TXT"), std::string::npos) << boxes[0].raw;
    EXPECT_FALSE(boxes[0].has("cause")) << boxes[0].raw;
    EXPECT_EQ(run.stderrText.find("cause:"), std::string::npos) << run.stderrText;
    // The member that failed its CRC was deleted again: only A.TXT counts as written.
    EXPECT_NE(run.stderrText.find("quorvane: wrote 1 file under "), std::string::npos)
        << run.stderrText;
}

// The machine's memory runs out: the box says "Not Enough Memory.", the cause how much there was.
TEST_F(HostMessages, MemoryThatRunsOutIsNamed) {
    RunOptions options;
    options.options = {"--memory", "1"};
    RunResult run = Run(OneFile("D:\\OUT"), options);
    std::vector<testing_support::Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_EQ(boxes[0]["text"], "Not Enough Memory.");
    EXPECT_NE(boxes[0]["cause"].find("cannot allocate "), std::string::npos) << boxes[0].raw;
    EXPECT_NE(boxes[0]["cause"].find("the machine has 1 KiB (--memory)"), std::string::npos)
        << boxes[0].raw;
}

// A full disk: a small tmpfs as drive D:. Mounting needs root (CI runs as root).
TEST_F(HostMessages, AFullDiskIsNamed) {
    fs::path small = dir_ / "small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (needs root): " << std::strerror(errno);
    }
    ImageSpec layout = OneFile("D:\\OUT", std::string(200 * 1024, 'f'));
    WriteFile(dir_ / "setup.exe", BuildImage(layout));
    RunOptions options;
    options.image = dir_ / "setup.exe";
    options.workDir = small;
    options.machineDir = dir_ / "c";
    RunResult run = RunQuorvane(options);
    umount(small.c_str());
    std::vector<testing_support::Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_NE(boxes[0]["text"].find("Writting Error"), std::string::npos) << boxes[0].raw;
    EXPECT_NE(boxes[0]["cause"].find("cannot write D:\\OUT\\A.TXT ("), std::string::npos)
        << boxes[0].raw;
    EXPECT_NE(boxes[0]["cause"].find("): the disk is full (No space left on device)"),
              std::string::npos)
        << boxes[0].raw;
}

} // namespace
