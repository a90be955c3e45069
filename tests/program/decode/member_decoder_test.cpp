#include "decode/member_decoder.h"

#include "program/decode/decode_fixture.h"
#include "support/stream_writer.h"

namespace decode_test {
namespace {

using SlidingWindow = DecodeTest;

// One block in which every literal, match length and position symbol is available; positions
// up to 8191 for -lh4-/-lh5- (14 position symbols), up to 65535 for -lh6-/-lh7- (17).
class OneBlock {
  public:
    explicit OneBlock(u16 symbols, u16 np = 14) : block_(out_, np, np == 17 ? 5 : 4) {
        block_.Header(symbols, AllSymbolsLengths(), AllPositionsLengths(np));
    }
    const std::string& Bytes() const { return out_.Bytes(); }
    BlockWriter& Write() { return block_; }

  private:
    BitWriter out_;
    BlockWriter block_;
};

TEST_F(SlidingWindow, OverlappingMatchRepeatsTheLastByte) {
    OneBlock block(2);
    block.Write().Literal(0x61);
    block.Write().Match(5, 0);
    CompressedMember('5', block.Bytes(), 6);
    DecodeMember();
    EXPECT_EQ(WindowBytes(0, 6), "aaaaaa");
    EXPECT_EQ(ctx->outCount, 6u);
    EXPECT_EQ(ctx->winPos, 6);
}

// Before the member's first byte the window shows spaces above 32768, whatever was there, and
// the untouched lower half below it.
TEST_F(SlidingWindow, MatchesBeforeTheStartSeeSpacesAndTheLowerHalf) {
    std::memset(ctx->window + 32768, 'X', 32768);
    std::memcpy(ctx->window + 25535, "hello", 5); // left by an earlier member
    OneBlock block(2, 17);
    block.Write().Match(3, 0);     // from offset 65535: spaces
    block.Write().Match(5, 40000); // at offset 3: from 3 - 40001 = 25538 (mod 65536)
    std::memcpy(ctx->window + 25538, "world", 5);
    CompressedMember('7', block.Bytes(), 8);
    DecodeMember();
    EXPECT_EQ(WindowBytes(0, 8), "   world");
    EXPECT_EQ(WindowBytes(32768, 4), "    ") << "the upper half is filled with spaces";
}

TEST_F(SlidingWindow, SizeZeroDecodesNothing) {
    std::strcpy(ctx->msgBuf, "kept");
    ctx->toMemory = SINK_NOTICE;
    OneBlock block(1);
    block.Write().Literal('x');
    CompressedMember('5', block.Bytes(), 0);
    DecodeMember();
    EXPECT_STREQ(ctx->msgBuf, "kept") << "no block may reach the sink";
    EXPECT_EQ(ctx->blockLeft, 0) << "no block header may be read";
    EXPECT_EQ(ctx->outCount, 0u);
}

// The last match is copied whole: a damaged stream may produce more than the size says, and all
// of it reaches the sink.
TEST_F(SlidingWindow, LastMatchRunsPastTheSize) {
    ctx->toMemory = SINK_NOTICE;
    OneBlock block(2);
    block.Write().Literal('x');
    block.Write().Match(14, 0);
    CompressedMember('5', block.Bytes(), 5);
    DecodeMember();
    EXPECT_EQ(ctx->outCount, 15u);
    EXPECT_EQ(std::string(ctx->msgBuf), std::string(15, 'x'));
}

// A match that starts 2 bytes before the end of the first half: its other 8 bytes open the next
// block, which the notice sink shows as the last block.
TEST_F(SlidingWindow, MatchAcrossTheHalfBoundaryOpensTheNextBlock) {
    ctx->toMemory = SINK_NOTICE;
    OneBlock block(134);
    block.Write().Literal('a');
    for (int i = 0; i < 127; ++i) {
        block.Write().Match(256, 0); // 1 + 127 x 256 = 32513
    }
    block.Write().Match(252, 0); // 32765 bytes of 'a'
    block.Write().Literal('b');  // offset 32765
    block.Write().Match(10, 0);  // offsets 32766 .. 32775
    block.Write().Literal('c');
    for (int i = 0; i < 2; ++i) {
        block.Write().Literal('d');
    }
    CompressedMember('5', block.Bytes(), 32779);
    DecodeMember();
    EXPECT_EQ(std::string(ctx->msgBuf), "bbbbbbbbcdd");
    EXPECT_EQ(WindowBytes(32760, 8), "aaaaabbb");
}

} // namespace
} // namespace decode_test
