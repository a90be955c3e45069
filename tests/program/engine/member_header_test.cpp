/*
 * Checks how a member header is validated and read, and how a member's data is skipped. The
 * archive tests describe an image as a layout, install it, open the archive at its start and call
 * ReadMemberHeader; SkipMemberData follows a header read, since it starts from the position that
 * read leaves behind. The outcome is seen in the return value, ctx->failed, the box texts and the
 * archive position. The checksum test needs no archive and sums a byte array directly.
 */
#include "engine/member_header.h"

#include "base/errors.h"
#include "support/engine_fixture.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

using MemberHeaderTest = EngineTest;

// A row of the validation table. change edits a fresh one-member layout before it is installed, so
// a row states only how it differs from a valid archive.
struct HeaderCase {
    const char* what;
    void (*change)(ts::ImageSpec&);
    HeaderResult expected;
};

// The name is 5 bytes long, which is the 5 in the table's header sizes 255 - 22 - 5 and 22 + 5 -
// 1.
ts::ImageSpec OneMember() {
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("A.TXT", "hello"));
    return layout;
}

// Every row runs ReadMemberHeader once at the archive's start; a bad header shows exactly one
// "Header is incorrect." box naming the program's file and sets failed, the others show nothing.
TEST_F(MemberHeaderTest, ValidationTable) {
    const HeaderCase cases[] = {
        {"plain stored member", [](ts::ImageSpec&) {}, HEADER_MEMBER},
        {"size byte 0 at the start", [](ts::ImageSpec& s) { s.members.clear(); }, HEADER_END},
        {"no end byte and no member",
         [](ts::ImageSpec& s) {
             s.members.clear();
             s.endByte = false;
         },
         HEADER_END},
        {"extension bytes behind the CRC", [](ts::ImageSpec& s) { s.members[0].extension = "EXT"; },
         HEADER_MEMBER},
        {"headerSize 255",
         [](ts::ImageSpec& s) { s.members[0].extension = std::string(255 - 22 - 5, 'x'); },
         HEADER_MEMBER},
        {"any level", [](ts::ImageSpec& s) { s.members[0].level = 2; }, HEADER_MEMBER},
        {"checksum off by one",
         [](ts::ImageSpec& s) {
             // Byte 1 of the built member is its checksum. One more, cut to a byte so that 0xFF
             // becomes 0, differs from it whatever the header holds.
             s.members[0].headerSum = static_cast<uint8_t>(
                 static_cast<unsigned char>(ts::BuildMember(s.members[0])[1]) + 1);
         },
         HEADER_BAD},
        {"-lh1-", [](ts::ImageSpec& s) { s.members[0].method5 = "-lh1-"; }, HEADER_BAD},
        {"-lz5-", [](ts::ImageSpec& s) { s.members[0].method5 = "-lz5-"; }, HEADER_BAD},
        {"-lh5 followed by x", [](ts::ImageSpec& s) { s.members[0].method5 = "-lh5x"; },
         HEADER_BAD},
        {"method character 0",
         [](ts::ImageSpec& s) { s.members[0].method5 = std::string("-lh\0-", 5); }, HEADER_BAD},
        {"-lhd- directory",
         [](ts::ImageSpec& s) {
             s.members[0] = ts::StoredMember("D/", "");
             s.members[0].method = 'd';
         },
         HEADER_MEMBER},
        {"name reaches past the header",
         [](ts::ImageSpec& s) { s.members[0].headerSize = 22 + 5 - 1; }, HEADER_BAD},
        {"header cut short by the end of the file",
         [](ts::ImageSpec& s) {
             // The header claims 200 bytes, but with no data and no end byte the file stops before
             // that many are there.
             s.members[0].headerSize = 200;
             s.members[0].data = "";
             s.endByte = false;
         },
         HEADER_BAD},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one test body, so the fixture is rebuilt by hand; boxes and ctx->failed
        // left by a bad row would otherwise count against the next.
        TearDown();
        SetUp();
        ts::ImageSpec layout = OneMember();
        c.change(layout);
        Install(layout);
        OpenArchiveAt(ArchiveStart());
        EXPECT_EQ(ReadMemberHeader(), c.expected);
        if (c.expected == HEADER_BAD) {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{ArchiveError(MSG_BAD_HEADER)});
            EXPECT_EQ(ctx->failed, 1);
        } else {
            EXPECT_TRUE(BoxTexts().empty());
            EXPECT_EQ(ctx->failed, 0);
        }
    }
}

TEST_F(MemberHeaderTest, ValidHeaderIsReadInPlace) {
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("DIR\\NAME.TXT", "123456789"));
    layout.members.back().extension = "ZZ";
    Install(layout);
    OpenArchiveAt(ArchiveStart());
    ASSERT_EQ(ReadMemberHeader(), HEADER_MEMBER);
    EXPECT_EQ(ctx->headerCrc, 0xBB3D);
    EXPECT_STREQ(MemberName(), "DIR\\NAME.TXT");
    EXPECT_EQ(MemberPackedSize(), 9u);
    EXPECT_EQ(MemberUnpackedSize(), 9u);
    EXPECT_EQ(MemberMethodChar(), '0');
    // 22 fixed bytes, 12 of name, 2 of CRC and 2 of extension put the data 38 bytes behind the
    // start.
    EXPECT_EQ(ArchivePosition(), ArchiveStart() + 22 + 12 + 2 + 2)
        << "the file stands at the member's data";
}

TEST_F(MemberHeaderTest, HeaderChecksumSumsFromOffsetTwo) {
    // The size byte 3 covers 0x10, 0x20 and 0xF0. 0xEE stands before the summed bytes and 0x77
    // behind them, so taking in either would change the result.
    const u8 header[] = {3, 0xEE, 0x10, 0x20, 0xF0, 0x77};
    EXPECT_EQ(HeaderChecksum(header), 0x20) << "0x10 + 0x20 + 0xF0 mod 256, the size bytes only";
}

struct SkipCase {
    const char* what;
    uint32_t packedSize; // the header's field
    size_t dataBytes;    // bytes really behind the header
    bool ok;
};

// The end byte is left out, so a member's data can end exactly at the end of the file.
TEST_F(MemberHeaderTest, SkipMemberDataStaysWithinTheFile) {
    // As signed 32-bit numbers the last two sizes are -2^31 and -1, so a seek that took them as
    // signed would go backward instead of failing.
    const SkipCase cases[] = {
        {"data ends at the end of the file", 10, 10, true},
        {"one byte more than the file holds", 11, 10, false},
        {"2^31: not a backward seek", 0x80000000u, 10, false},
        {"2^32 - 1", 0xFFFFFFFFu, 10, false},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ts::ImageSpec layout;
        layout.endByte = false;
        layout.members.push_back(ts::StoredMember("A", std::string(c.dataBytes, 'd')));
        // Set after StoredMember, so the header claims the row's size while the data keeps its own
        // length.
        layout.members.back().packedSize = c.packedSize;
        Install(layout);
        OpenArchiveAt(ArchiveStart());
        ASSERT_EQ(ReadMemberHeader(), HEADER_MEMBER);
        const u32 dataStart = ArchivePosition();
        EXPECT_EQ(SkipMemberData(), c.ok ? 1 : 0);
        if (c.ok) {
            EXPECT_EQ(ArchivePosition(), dataStart + c.packedSize);
            EXPECT_TRUE(BoxTexts().empty());
        } else {
            EXPECT_EQ(BoxTexts(), std::vector<std::string>{ArchiveError(MSG_DATA_LOST)});
            EXPECT_EQ(ctx->failed, 1);
        }
    }
}

} // namespace
} // namespace engine_test
