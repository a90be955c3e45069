// The extract pass in process, with no dialog: members become files under destDir, the
// notice never does, and every member is read from exactly where the one before it ended.
#include "engine/archive_pass.h"

#include "base/errors.h"
#include "support/engine_fixture.h"
#include "support/temp_dir.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

class ExtractPass : public EngineTest {
  protected:
    void Install(const ts::ImageSpec& layout) {
        EngineTest::Install(layout);
        std::filesystem::create_directories(DriveD() / "OUT");
        std::strcpy(ctx->destDir, "D:\\OUT");
    }
    std::string Extracted(const std::string& name) const {
        return ts::ReadFile(DriveD() / "OUT" / name);
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(DriveD() / "OUT" / name);
    }
};

TEST_F(ExtractPass, EveryFixtureMemberByteForByte) {
    const std::string mixed = ts::Fixture("mixed.txt");
    ts::ImageSpec layout;
    layout.members = ts::FixtureMembers("lh5.lzh");
    for (const char* archive : {"lh6.lzh", "lh7.lzh"}) {
        for (ts::MemberSpec member : ts::FixtureMembers(archive)) {
            if (member.method != '0') {
                member.name = std::string(archive[2] == '6' ? "SIX_" : "SEVEN_") + member.name;
                layout.members.push_back(member);
            }
        }
    }
    layout.members.push_back(ts::StoredMember("!", "notice"));
    Install(layout);
    EXPECT_EQ(ProcessArchive(0, PASS_EXTRACT), 1);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(Extracted("MIXED.TXT") == mixed);
    EXPECT_EQ(Extracted("EMPTY.TXT"), "");
    EXPECT_EQ(Extracted("ONE.TXT"), mixed.substr(0, 1));
    EXPECT_TRUE(Extracted("HALF.TXT") == mixed.substr(0, 32768));
    EXPECT_TRUE(Extracted("HALF1.TXT") == mixed.substr(0, 32769));
    EXPECT_TRUE(Extracted("SIX_PART.TXT") == mixed.substr(0, 20000));
    EXPECT_TRUE(Extracted("SEVEN_FA.TXT") == mixed.substr(0, 36000) + mixed.substr(0, 4000));
    EXPECT_FALSE(Exists("!")) << "the notice never becomes a file";
    EXPECT_EQ(ctx->archiveFile, NO_FILE);
    EXPECT_EQ(ctx->outFile, NO_FILE);
}

TEST_F(ExtractPass, WrongCrcDeletesTheFileAndEndsThePass) {
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("A.TXT", "good"));
    layout.members.push_back(ts::StoredMember("B.TXT", "bad"));
    layout.members.back().crc = 0x1111;
    layout.members.push_back(ts::StoredMember("C.TXT", "never reached"));
    Install(layout);
    EXPECT_EQ(ProcessArchive(0, PASS_EXTRACT), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"'D:/OUT/B.TXT' CRC Error "});
    EXPECT_EQ(Extracted("A.TXT"), "good");
    EXPECT_FALSE(Exists("B.TXT"));
    EXPECT_FALSE(Exists("C.TXT"));
}

// A fatal error inside a member ends the process with exit code 1; the members before it stay,
// its partial file does not.
TEST_F(ExtractPass, FatalErrorLeavesEarlierFilesAndNoPartialOne) {
    ts::ImageSpec layout;
    layout.endByte = false;
    layout.members.push_back(ts::StoredMember("A.TXT", "kept"));
    layout.members.push_back(ts::StoredMember("B.TXT", std::string(50000, 'b')));
    layout.members.back().unpackedSize = 50001; // cut short by the end of the file
    layout.members.back().packedSize = 50001;
    Install(layout);
    EXPECT_EXIT(ProcessArchive(0, PASS_EXTRACT), ::testing::ExitedWithCode(1),
                "'D:.PROGRAM.EXE' Reading Error ");
    EXPECT_EQ(Extracted("A.TXT"), "kept");
    EXPECT_FALSE(Exists("B.TXT"));
}

} // namespace
} // namespace engine_test
