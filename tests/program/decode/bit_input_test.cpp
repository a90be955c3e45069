#include "decode/bit_input.h"
#include "decode/block_decoder.h"

#include "program/decode/decode_fixture.h"

namespace decode_test {
namespace {

using BitInput = DecodeTest;

TEST_F(BitInput, NoPackedBytesGiveZeroBits) {
    Feed("");
    InitBlockDecoder('5');
    EXPECT_EQ(ctx->bitBuf, 0);
    EXPECT_EQ(TakeBits(16), 0);
    EXPECT_EQ(TakeBits(13), 0);
    EXPECT_EQ(ctx->inPos, 0) << "nothing may be taken from inBuf";
}

TEST_F(BitInput, OnePackedByteThenZeros) {
    Feed(std::string("\xA5\xFF", 2).substr(0, 1));
    ctx->inBuf[1] = 0xFF; // beyond the member: must never be taken
    InitBlockDecoder('5');
    EXPECT_EQ(ctx->bitBuf, 0xA500);
    EXPECT_EQ(TakeBits(8), 0xA5);
    EXPECT_EQ(TakeBits(16), 0);
    EXPECT_EQ(ctx->inPos, 1);
    EXPECT_EQ(ctx->packedLeft, 0u);
}

TEST_F(BitInput, TakeSixteenLoadsTheNextTwoBytes) {
    Feed("\x12\x34\x56\x78\x9A");
    InitBlockDecoder('5');
    EXPECT_EQ(TakeBits(16), 0x1234);
    EXPECT_EQ(ctx->bitBuf, 0x5678);
    EXPECT_EQ(TakeBits(4), 0x5);
    EXPECT_EQ(TakeBits(12), 0x678);
    EXPECT_EQ(TakeBits(8), 0x9A);
    EXPECT_EQ(TakeBits(8), 0x00);
}

TEST_F(BitInput, TakeBitsCountsMostSignificantFirst) {
    Feed("\xB0\x00"); // 1011 0000 ...
    InitBlockDecoder('5');
    EXPECT_EQ(TakeBits(3), 5);
    EXPECT_EQ(TakeBits(0), 0);
    EXPECT_EQ(ctx->bitBuf, 0x8000) << "TakeBits(0) consumes nothing";
    EXPECT_EQ(TakeBits(1), 1);
}

TEST_F(BitInput, ConsumeSeventeenCrossesThreeBytes) {
    Feed("\xFF\xFF\x80\x01\x02");
    InitBlockDecoder('5');
    ConsumeBits(17);
    // Bits 17.. of FF FF 80 01 02: 0000000 00000001 0 -> 0x0002 after the 17th bit.
    EXPECT_EQ(ctx->bitBuf, 0x0002);
    EXPECT_EQ(TakeBits(16), 0x0002);
    EXPECT_EQ(TakeBits(7), 0x02); // the last 7 bits of 0x02
}

// The look-ahead takes exactly the bytes covering the 16 bits after the last consumed bit, and
// never more than the member's packed size.
TEST_F(BitInput, NeverTakesMoreThanThePackedSize) {
    Feed("\x01\x02\x03");
    ctx->inBuf[3] = 0xEE;
    InitBlockDecoder('5');
    EXPECT_EQ(ctx->inPos, 2);
    ConsumeBits(8);
    EXPECT_EQ(ctx->inPos, 3);
    ConsumeBits(16);
    ConsumeBits(16);
    EXPECT_EQ(ctx->inPos, 3);
    EXPECT_EQ(ctx->bitBuf, 0);
}

} // namespace
} // namespace decode_test
