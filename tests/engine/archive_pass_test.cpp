/*
 * Builds small program images, some with a fault put in on purpose, and checks what the scan pass
 * makes of them. A test fills an ImageSpec, installs it and then calls ProcessArchive, so every
 * change to the spec has to come before Install. The outcome is read from the return value and
 * from the shared ctx: its failed flag, its file handle and its message buffer. Tests that loop
 * over rows rebuild the fixture for each row, so that no row sees what an earlier pass left in
 * ctx.
 */
#include "engine/archive_pass.h"

#include "engine/engine_fixture.h"
#include "engine/errors.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

using ScanPass = EngineTest;

struct PassCase {
    const char* what;
    void (*change)(ts::ImageSpec&);
    std::vector<std::string> boxes; // messages, each naming the program's file
    u16 result;
};

ts::ImageSpec TwoMembers() {
    ts::ImageSpec spec;
    spec.members.push_back(ts::StoredMember("A.TXT", "first"));
    spec.members.push_back(ts::StoredMember("B.TXT", "second"));
    return spec;
}

// The scan pass over damaged and intact archives: its result, and the program's file closed.
TEST_F(ScanPass, FailureTable) {
    const PassCase cases[] = {
        {"intact", [](ts::ImageSpec&) {}, {}, 1},
        {"empty archive", [](ts::ImageSpec& s) { s.members.clear(); }, {}, 1},
        {"archive offset 0", [](ts::ImageSpec& s) { s.archiveOffset = 0; }, {MSG_BAD_HEADER}, 0},
        {"archive offset past the end",
         [](ts::ImageSpec& s) { s.archiveOffsetField = 0x7FFFFFF0; },
         {MSG_DATA_LOST},
         0},
        {"archive offset 2^31: the seek fails",
         [](ts::ImageSpec& s) { s.archiveOffsetField = 0x80000000u; },
         {MSG_READ_ERROR},
         0},
        {"bad header second",
         [](ts::ImageSpec& s) { s.members[1].method5 = "-lh9-"; },
         {MSG_BAD_HEADER},
         0},
        {"bad header with a check word: no alteration report",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 1;
             s.members[1].method5 = "-lh9-";
         },
         {MSG_BAD_HEADER},
         0},
        {"data of the last member past the end",
         [](ts::ImageSpec& s) {
             // "second" has 6 bytes, so a packed size of 7 reaches one byte too far. The end byte
             // must go too, or it would serve as the seventh byte and the read would succeed.
             s.endByte = false;
             s.members[1].packedSize = 7;
         },
         {MSG_DATA_LOST},
         0},
        {"check word right", [](ts::ImageSpec& s) { s.flags = SFX_CHECK_WORD; }, {}, 1},
        {"check word wrong",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 0x1234;
         },
         {MSG_ALTERED},
         0},
        {"one member's CRC changed, header sum adjusted",
         [](ts::ImageSpec& s) {
             s.flags = SFX_CHECK_WORD;
             // The right word is the XOR of the members' CRCs. It is set here from the true texts,
             // so the CRC changed below is what breaks the match. With no members nothing is
             // XORed, which is why the empty archive's word is 0.
             s.checkWord = static_cast<uint16_t>(ts::Crc16("first") ^ ts::Crc16("second"));
             s.members[1].crc = 0x4321;
         },
         {MSG_ALTERED},
         0},
        {"check word of an empty archive is 0",
         [](ts::ImageSpec& s) {
             s.members.clear();
             s.flags = SFX_CHECK_WORD;
             s.checkWord = 0;
         },
         {},
         1},
        {"check word flag among other bits (0x36)",
         [](ts::ImageSpec& s) {
             // 0x36 is 0x20 + 0x10 + 0x04 + 0x02; the 0x04 bit announces the check word, so the
             // wrong word must be noticed with the other bits set as well.
             s.flags = 0x36;
             s.checkWord = 0x1234;
         },
         {MSG_ALTERED},
         0},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp once and calls TearDown after the body, so this
        // order keeps the calls paired.
        TearDown();
        SetUp();
        ts::ImageSpec spec = TwoMembers();
        c.change(spec);
        Install(spec);
        EXPECT_EQ(ProcessArchive(0, PASS_SCAN), c.result);
        EXPECT_EQ(ctx->failed, c.result == 1 ? 0 : 1);
        EXPECT_EQ(ctx->archiveFile, NO_FILE) << "the pass closes the program's file";
    }
}

TEST_F(ScanPass, ProgramFileThatCannotBeOpened) {
    Install(TwoMembers());
    // Changed after Install, so the image exists but the path points elsewhere and only the open
    // can fail.
    std::strcpy(ctx->archivePath, "D:\\MISSING.EXE");
    EXPECT_EQ(ProcessArchive(0, PASS_SCAN), 0);
    EXPECT_EQ(ctx->archiveFile, NO_FILE);
}

// The notice's text waits in msgBuf for its question; an empty notice leaves it empty rather
// than showing what the buffer held before (a destination from the command line, say).
TEST_F(ScanPass, NoticeTextIsDecodedIntoTheMessageBuffer) {
    struct Row {
        std::string text;
        char method;
    };
    for (const Row& row : {Row{"Read me first.", '0'}, Row{"", '0'}, Row{"", '5'}}) {
        SCOPED_TRACE("notice \"" + row.text + "\" method " + row.method);
        TearDown();
        SetUp();
        ts::ImageSpec spec = TwoMembers();
        spec.members.push_back(ts::StoredMember("!", row.text));
        spec.members.back().method = row.method;
        Install(spec);
        // A stale text to be replaced: without it, the rows with an empty notice would pass even
        // if the pass never touched the buffer.
        std::strcpy(ctx->msgBuf, "D:\\FROM-COMMAND-LINE");
        ProcessArchive(0, PASS_SCAN);
        EXPECT_EQ(std::string(ctx->msgBuf), row.text);
        EXPECT_EQ(ctx->toMemory, 0);
    }
}

// "!x" and "DIR\!" are ordinary members; the notice may be compressed.
TEST_F(ScanPass, OnlyTheNameBangIsTheNotice) {
    ts::ImageSpec spec;
    spec.members.push_back(ts::StoredMember("!x", "not a notice"));
    spec.members.push_back(ts::StoredMember("DIR\\!", "not a notice either"));
    Install(spec);
    std::strcpy(ctx->msgBuf, "before");
    EXPECT_EQ(ProcessArchive(0, PASS_SCAN), 1);
    EXPECT_STREQ(ctx->msgBuf, "before") << "no notice was decoded";
}

} // namespace
} // namespace engine_test
