// Resource faults end to end: a file-size limit during a write (which the machine sees as a full
// disk), a destination that cannot be created, an image the program cannot open, and memory just
// too small for the record or the window.
#include "base/context.h"
#include "robustness_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace robustness {
namespace {

const std::string kGoodText = "good\n";
const std::string kLastText = "last\n";

// A stored member, the 70,000-byte -lh5- fixture member and a stored member, into D:\OUT.
ImageSpec ThreeMembers() {
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.members = {StoredMember("GOOD.TXT", kGoodText), FixtureMembers("lh5.lzh")[0],
                    StoredMember("LAST.TXT", kLastText)};
    return desc;
}

// A compressed member that claims 2^31 bytes and delivers them from no data at all: its one
// block has one-symbol codes, and past the data every bit is 0.
MemberSpec EndlessMember() {
    MemberSpec m = PackedMember("HUGE.BIN", '5', "", std::string("\x00\x00\x00\x00\x00", 5));
    m.unpackedSize = 0x80000000u;
    m.crc = 0;
    return m;
}

class ResourceFaultTest : public RobustnessTest {
  protected:
    // Writes the three-member image under a host folder made of `folder` repeated until its
    // path is at least `length` bytes long, and runs it from there.
    RunResult RunFromDeepFolder(const std::string& folder, size_t length, const std::string& file) {
        fs::path deep = outside_.path();
        while (deep.string().size() < length) {
            deep /= folder;
        }
        fs::create_directories(deep);
        WriteFile(deep / file, BuildImage(ThreeMembers()));
        RunOptions options;
        options.image = deep / file;
        options.machineDir = DriveC();
        options.workDir = DriveD();
        return RunQuorvane(options);
    }

    TempDir outside_;
};

TEST_F(ResourceFaultTest, WriteFailsAtTheFileSizeLimit) {
    struct Case {
        const char* what;
        MemberSpec member;
        int limit;
        std::string box;
    } cases[] = {
        {"a compressed member, in its second 32 KiB block", FixtureMembers("lh5.lzh")[0], 40000,
         "'D:/OUT/MIXED.TXT' Writting Error"},
        {"a stored member, in its second chunk",
         StoredMember("STORED.BIN", std::string(70000, 's')), 40000,
         "'D:/OUT/STORED.BIN' Writting Error"},
        {"a member that claims 2^31 bytes", EndlessMember(), 1 << 20,
         "'D:/OUT/HUGE.BIN' Writting Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DriveD() / "OUT");
        ImageSpec desc = ThreeMembers();
        desc.members[1] = c.member;
        RunOptions options;
        options.fileSizeLimit = c.limit;
        RunResult run = Run(BuildImage(desc), options);
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), std::vector<std::string>{c.box}) << run.stderrText;
        // The partial file is gone, the member before it stays, the one after never came.
        EXPECT_EQ(FilesOnTheDrives(),
                  (std::map<std::string, std::string>{{"D:/OUT/GOOD.TXT", kGoodText}}));
    }
}

TEST_F(ResourceFaultTest, DestinationThatCannotBeCreated) {
    WriteFile(DriveD() / "BLOCKED", "a file where the destination would be");
    struct Case {
        const char* what;
        const char* destination;
    } cases[] = {
        {"a file stands in its place", "D:\\BLOCKED\\OUT"},
        {"on the read-only drive Z:", "Z:\\QVNOWRITE"},
        {"on a drive that is not mounted", "Q:\\OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSpec desc = ThreeMembers();
        desc.defaultDir = c.destination;
        RunResult run = Run(BuildImage(desc));
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), std::vector<std::string>{"'D:\\PROGRAM.EXE' Open Error    "});
        EXPECT_EQ(FilesOnTheDrives(),
                  (std::map<std::string, std::string>{
                      {"D:/BLOCKED", "a file where the destination would be"}}));
    }
    EXPECT_FALSE(fs::exists("/QVNOWRITE"));
}

// D: on a read-only file system: the destination's folder cannot be made, and the cause beside
// the box is the host's first one for it, not a folder that merely is not there.
TEST_F(ResourceFaultTest, DestinationOnAReadOnlyFileSystem) {
    const fs::path readOnly = outside_.path() / "ro";
    fs::create_directories(readOnly);
    WriteFile(outside_.path() / "SETUP.EXE", BuildImage(ThreeMembers()));
    RunOptions options;
    options.image = outside_.path() / "SETUP.EXE";
    options.machineDir = DriveC();
    options.workDir = readOnly;
    options.readOnlyMount = readOnly;
    RunResult run = RunQuorvane(options);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    const std::vector<Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    const std::string cause = boxes[0]["cause"];
    EXPECT_TRUE(cause.ends_with(": the folder D:\\OUT could not be made (Read-only file system)"))
        << cause;
    EXPECT_TRUE(fs::is_empty(readOnly));
}

// Under a host path of 150 bytes made of long names, the image still has a short DOS path
// (on Z:, of aliases) and opens and extracts as anywhere else.
TEST_F(ResourceFaultTest, ImageUnderADeepLongNamedPathOpens) {
    RunResult run = RunFromDeepFolder("A Long Folder Name", 150, "Setup Program.exe");
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;
    EXPECT_FALSE(FilesOnTheDrives().empty());
}

// The program keeps its own file's DOS path in 127 bytes. Under a folder deeper than that even
// in short names, the machine names the image on a drive of its own folder instead, never by a
// cut path: here the cut path (D:\LONGDIRS\...\LONGDIR) names another image, which must not run.
TEST_F(ResourceFaultTest, ImageDeeperThanItsPathCanHoldIsStillTheOneRun) {
    const std::string folder = "LONGDIRS";
    fs::path deep = DriveD();
    std::string dosPath = "D:";
    while (dosPath.size() + 1 + folder.size() < 127) {
        deep /= folder;
        dosPath += "\\" + folder;
    }
    const std::string cut = folder.substr(0, 127 - dosPath.size() - 1);
    ASSERT_FALSE(cut.empty());
    fs::create_directories(deep / folder);
    ImageSpec decoy;
    decoy.defaultDir = "D:\\OUT";
    decoy.members = {StoredMember("DECOY.TXT", "decoy")};
    WriteFile(deep / cut, BuildImage(decoy));
    WriteFile(deep / folder / "SETUP.EXE", BuildImage(ThreeMembers()));
    RunOptions options;
    options.image = deep / folder / "SETUP.EXE";
    options.machineDir = DriveC();
    options.workDir = DriveD();
    RunResult run = RunQuorvane(options);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("GOOD.TXT")), kGoodText);
    EXPECT_EQ(ReadFile(Out("LAST.TXT")), kLastText);
    EXPECT_FALSE(fs::exists(Out("DECOY.TXT")));
}

// The machine's memory at the exact size of the record and the window, and one KiB less.
TEST_F(ResourceFaultTest, MemoryForRecordAndWindowExactly) {
    const unsigned enough = static_cast<unsigned>((sizeof(SfxContext) + 65536 + 1023) / 1024);
    for (unsigned kib : {enough, enough - 1}) {
        SCOPED_TRACE(kib);
        fs::remove_all(DriveD() / "OUT");
        RunOptions options;
        options.options = {"--memory", std::to_string(kib)};
        RunResult run = Run(BuildImage(ThreeMembers()), options);
        if (kib == enough) {
            EXPECT_EQ(run.exitCode, 1) << run.stderrText;
            EXPECT_TRUE(BoxTexts(run).empty()) << run.stderrText;
            EXPECT_EQ(FilesOnTheDrives().size(), 3u);
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.stderrText;
            EXPECT_EQ(BoxTexts(run), std::vector<std::string>{"Not Enough Memory."});
            EXPECT_TRUE(FilesOnTheDrives().empty());
        }
    }
}

} // namespace
} // namespace robustness
