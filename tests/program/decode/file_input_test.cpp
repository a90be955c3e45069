// The bit input reading a member's packed data from the program's file.
#include "decode/bit_input.h"
#include "decode/block_decoder.h"

#include "engine/member_header.h"
#include "support/engine_fixture.h"

namespace engine_test {
namespace {

namespace ts = testing_support;

class FileInput : public EngineTest {
  protected:
    // One member whose packed data is `packed`, then `after` (not part of it), without end byte;
    // the archive stands at the member's data, inBuf marked empty.
    void Prepare(const std::string& packed, const std::string& after, uint32_t packedSize) {
        ts::ImageSpec layout;
        layout.endByte = false;
        layout.members.push_back(ts::PackedMember("A.TXT", '5', "", packed));
        layout.members.back().packedSize = packedSize;
        layout.trailer = after;
        Install(layout);
        OpenArchiveAt(ArchiveStart());
        ASSERT_EQ(ReadMemberHeader(), HEADER_MEMBER);
        dataStart_ = ArchivePosition();
        ctx->inPos = IN_BUF_EMPTY;
        ctx->packedLeft = MemberPackedSize();
    }
    u32 ReadSoFar() const { return ArchivePosition() - dataStart_; }

  private:
    u32 dataStart_ = 0;
};

std::string Counting(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + 1);
    }
    return bytes;
}

// 5000 packed bytes are read as 4096 and 904, and the byte behind the member never.
TEST_F(FileInput, ReadsInStepsOfAtMost4096AndNeverPastTheMember) {
    const std::string packed = Counting(5000);
    Prepare(packed, "\xEE\xEE\xEE\xEE", 5000);
    InitBlockDecoder('5');
    EXPECT_EQ(ReadSoFar(), 4096u);
    EXPECT_EQ(TakeBits(16), 0x0108); // bytes 0 and 1; bytes 2 and 3 come in
    for (int i = 4; i < 4096; ++i) {
        ConsumeBits(8); // takes byte i
    }
    EXPECT_EQ(ReadSoFar(), 4096u) << "byte 4096 is not needed yet";
    ConsumeBits(8);
    EXPECT_EQ(ReadSoFar(), 5000u);
    EXPECT_EQ(ctx->bitBuf & 0xFF, static_cast<unsigned char>(packed[4096]));
    for (int i = 0; i < 1000; ++i) {
        ConsumeBits(8);
    }
    EXPECT_EQ(ReadSoFar(), 5000u);
    EXPECT_EQ(ctx->bitBuf, 0) << "zero bits after the member";
}

// A file that ends inside the member: the missing bytes are the old contents of inBuf, without
// any error at this level.
TEST_F(FileInput, FileEndingInsideTheMemberDeliversOldBytes) {
    const std::string packed = Counting(4500);
    Prepare(packed, "", 5000);
    InitBlockDecoder('5');
    for (int i = 2; i < 4502; ++i) {
        ConsumeBits(8); // takes byte i
    }
    // bitBuf now shows the bytes at member offsets 4500 and 4501: inBuf[404] and inBuf[405]
    // of the second refill, still holding bytes 404 and 405 of the first.
    EXPECT_EQ(ctx->bitBuf >> 8, static_cast<unsigned char>(packed[404]));
    EXPECT_EQ(ctx->bitBuf & 0xFF, static_cast<unsigned char>(packed[405]));
}

} // namespace
} // namespace engine_test
