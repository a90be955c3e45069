// Members of an ordinary method that carry the directory attribute (0x10), as archives of other
// systems mark their directories: the member becomes a directory, its data is checked by its CRC
// and written nowhere, and the members inside it follow.
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

constexpr uint8_t DIRECTORY_ATTRIBUTE = 0x10;

// "subdir" as the OS/2 archive holds it: -lh6- data with the directory attribute (the data of the
// fixture's PART.TXT stands in for its extended attributes).
MemberSpec CompressedDirectory(const std::string& name) {
    MemberSpec member;
    for (const MemberSpec& fixture : FixtureMembers("lh6.lzh")) {
        if (fixture.name == "PART.TXT") {
            member = fixture;
        }
    }
    member.name = name;
    member.attribute = DIRECTORY_ATTRIBUTE;
    return member;
}

// Runs the image of these members, destination D:\OUT, with the work drive in dir/work.
RunResult RunMembers(const TempDir& dir, std::vector<MemberSpec> members) {
    ImageSpec layout;
    layout.defaultDir = "D:\\OUT";
    layout.members = std::move(members);
    WriteFile(dir / "setup.exe", BuildImage(layout));
    RunOptions options;
    options.image = dir / "setup.exe";
    options.workDir = dir / "work";
    options.machineDir = dir / "c";
    return RunQuorvane(options);
}

struct DirectoryCase {
    const char* what;
    MemberSpec directory;
    bool crcGood;
};

TEST(DirectoryMembers, ADirectoryByAttributeIsMadeAndTheFileInsideFollows) {
    MemberSpec stored = StoredMember("subdir", "extended attributes of the folder");
    stored.attribute = DIRECTORY_ATTRIBUTE | 0x20;
    MemberSpec broken = CompressedDirectory("subdir");
    broken.crc = static_cast<uint16_t>(*broken.crc ^ 0x5555);
    const DirectoryCase cases[] = {
        {"-lh6- with data", CompressedDirectory("subdir"), true},
        {"stored with data", stored, true},
        {"a CRC that does not match", broken, false},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        fs::create_directories(dir / "work");
        RunResult run =
            RunMembers(dir, {c.directory, StoredMember("subdir\\subdir2\\hello.txt", "hello\r\n")});
        fs::path out = dir / "work" / "OUT";
        EXPECT_TRUE(fs::is_directory(out / "subdir")) << run.stderrText;
        std::vector<Event> boxes = run.Events("box");
        if (c.crcGood) {
            EXPECT_TRUE(boxes.empty()) << run.stderrText;
            EXPECT_EQ(ReadFile(out / "subdir" / "subdir2" / "hello.txt"), "hello\r\n");
        } else {
            ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
            EXPECT_EQ(boxes[0]["text"], "'D:/OUT/subdir' CRC Error ") << boxes[0].raw;
            EXPECT_FALSE(fs::exists(out / "subdir" / "subdir2")) << "the pass ends there";
        }
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    }
}

// A file already where the directory goes: DOS cannot make the directory, and the pass ends as
// for a file that cannot be created.
TEST(DirectoryMembers, AFileInTheWayStopsThePass) {
    TempDir dir;
    fs::create_directories(dir / "work" / "OUT");
    WriteFile(dir / "work" / "OUT" / "subdir", "a file");
    RunResult run =
        RunMembers(dir, {CompressedDirectory("subdir"), StoredMember("subdir\\hello.txt", "x")});
    std::vector<Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_NE(boxes[0]["text"].find("Open Error"), std::string::npos) << boxes[0].raw;
    EXPECT_EQ(ReadFile(dir / "work" / "OUT" / "subdir"), "a file");
}

} // namespace
