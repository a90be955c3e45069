// Members made by an independent encoder, decoded from the program's file into a DOS file, byte
// for byte; and the archive stands at the next header after every member.
#include "decode/member_decoder.h"

#include "decode/crc_sink.h"
#include "engine/member_header.h"
#include "platform/files.h"
#include "support/engine_fixture.h"
#include "support/stream_writer.h"
#include "support/temp_dir.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

constexpr char kOutPath[] = "D:\\OUT.BIN";

class FixtureDecode : public EngineTest {
  protected:
    // Decodes every member of the image in order into D:\OUT.BIN, as the extract pass would,
    // and returns the outputs; checks the CRC and the archive position after each.
    std::vector<std::string> DecodeAll() {
        std::vector<std::string> outputs;
        OpenArchiveAt(ArchiveStart());
        BuildCrcTable(CRC_POLYNOMIAL);
        while (ReadMemberHeader() == HEADER_MEMBER) {
            const u32 dataStart = ArchivePosition();
            std::strcpy(ctx->outPath, kOutPath);
            EXPECT_EQ(DosCreate(kOutPath, 0x20, &ctx->outFile), 0);
            DecodeMemberData();
            DosClose(ctx->outFile);
            ctx->outFile = NO_FILE;
            EXPECT_EQ(ctx->crc, ctx->headerCrc) << MemberName();
            EXPECT_EQ(ArchivePosition(), dataStart + MemberPackedSize())
                << MemberName() << ": the next header must follow";
            outputs.push_back(ts::ReadFile(DriveD() / "OUT.BIN"));
        }
        return outputs;
    }
};

std::string Mixed(size_t from, size_t count) {
    return ts::Fixture("mixed.txt").substr(from, count);
}

struct FixtureCase {
    const char* archive;
    char relabel; // 0: keep the method
    std::vector<std::string> expected;
};

TEST_F(FixtureDecode, EveryMethodByteForByte) {
    const std::string mixed = ts::Fixture("mixed.txt");
    const FixtureCase cases[] = {
        {"lh5.lzh",
         0,
         {mixed, "", mixed.substr(0, 1), mixed.substr(0, 32768), mixed.substr(0, 32769)}},
        {"lh5.lzh",
         '4',
         {mixed, "", mixed.substr(0, 1), mixed.substr(0, 32768), mixed.substr(0, 32769)}},
        {"lh6.lzh", 0, {mixed.substr(0, 20000), mixed.substr(0, 1)}},
        {"lh7.lzh", 0, {mixed.substr(0, 36000) + mixed.substr(0, 4000), mixed.substr(0, 1)}},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + (c.relabel ? " as -lh4-" : ""));
        TearDown();
        SetUp();
        ts::ImageSpec layout;
        layout.members = ts::FixtureMembers(c.archive);
        for (ts::MemberSpec& member : layout.members) {
            if (c.relabel && member.method != '0') {
                member.method = c.relabel;
            }
        }
        Install(layout);
        const std::vector<std::string> outputs = DecodeAll();
        ASSERT_EQ(outputs.size(), c.expected.size());
        for (size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(outputs[i].size(), c.expected[i].size()) << layout.members[i].name;
            EXPECT_TRUE(outputs[i] == c.expected[i]) << layout.members[i].name;
        }
    }
}

// A stored member leaves its bytes in the lower half of the window, and a compressed member
// after it reaches them with a far position.
TEST_F(FixtureDecode, StoredMemberLeavesTheLowerHalfToTheNext) {
    const std::string stored = Mixed(0, 30000);
    decode_test::BitWriter out;
    decode_test::BlockWriter block(out, 17, 5);
    block.Header(1, decode_test::AllSymbolsLengths(), decode_test::AllPositionsLengths(17));
    block.Match(5, 40000); // at output offset 0: from 0 - 40001 = 25535 (mod 65536)
    ts::ImageSpec layout;
    layout.members.push_back(ts::StoredMember("S.TXT", stored));
    layout.members.push_back(ts::PackedMember("F.TXT", '7', stored.substr(25535, 5), out.Bytes()));
    Install(layout);
    const std::vector<std::string> outputs = DecodeAll();
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1], stored.substr(25535, 5));
}

} // namespace
} // namespace engine_test
