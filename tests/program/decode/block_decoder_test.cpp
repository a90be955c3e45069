#include "decode/block_decoder.h"
#include "decode/member_decoder.h"

#include "program/decode/decode_fixture.h"
#include "support/stream_writer.h"

namespace decode_test {
namespace {

using BlockDecoder = DecodeTest;

constexpr uint32_t kMarker = 0xA5; // written behind a field to prove how many bits it took

TEST_F(BlockDecoder, MethodCharacterChoosesThePositionCode) {
    struct Row {
        char method;
        u16 np;
        u16 pbit;
    };
    for (const Row& row :
         {Row{'4', 14, 4}, Row{'5', 14, 4}, Row{'6', 17, 5}, Row{'7', 17, 5}, Row{'d', 17, 5}}) {
        Feed("");
        InitBlockDecoder(static_cast<u16>(row.method));
        EXPECT_EQ(ctx->np, row.np) << row.method;
        EXPECT_EQ(ctx->pbit, row.pbit) << row.method;
        EXPECT_EQ(ctx->blockLeft, 0) << row.method;
    }
}

// Small-code lengths as sent: below 7 in 3 bits, from 7 on as 111, a 1 per step above 7, a 0.
TEST_F(BlockDecoder, SmallCodeLengthsAndTheirBitCounts) {
    const std::vector<std::vector<u8>> codes = {
        {1, 2, 3, 4, 5, 6, 6},                                      // 6: 110, three bits
        {1, 2, 3, 4, 5, 6, 7, 7},                                   // 7: 1110, four bits
        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10},                        // 10: 1111110, seven bits
        {2, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15}, // 17 symbols, up to 15
    };
    for (const std::vector<u8>& lengths : codes) {
        BitWriter out;
        out.Put(static_cast<u32>(lengths.size()), 5); // count
        for (u8 length : lengths) {
            PutSmallLength(out, length);
        }
        out.Put(kMarker, 8);
        Feed(out.Bytes());
        InitBlockDecoder('6');
        ReadSmallCodeLengths(17, 5, -1);
        for (size_t i = 0; i < 17; ++i) {
            EXPECT_EQ(ctx->ptLen[i], i < lengths.size() ? lengths[i] : 0)
                << "index " << i << " of a code with " << lengths.size() << " lengths";
        }
        EXPECT_EQ(TakeBits(8), kMarker) << "code with " << lengths.size() << " lengths";
    }
}

// The same lengths as the table above sends through PutSmallLength, here with the 4-bit count of
// "-lh5-" and every field written out by hand, so that a fault shared by the test's encoder and
// the decoder cannot hide: lengths 1 to 6 are 3-bit values, 7 and up are 111, one 1 per step
// above 7, then a 0.
TEST_F(BlockDecoder, FourBitCountAndLengthsWrittenByHand) {
    BitWriter out;
    out.Put(11, 4); // count 11 of 14 position symbols
    for (u32 length = 1; length <= 6; ++length) {
        out.Put(length, 3);
    }
    out.Put(0b1110, 4);    // 7
    out.Put(0b11110, 5);   // 8
    out.Put(0b111110, 6);  // 9
    out.Put(0b1111110, 7); // 10
    out.Put(0b1111110, 7); // 10
    out.Put(kMarker, 8);
    Feed(out.Bytes());
    InitBlockDecoder('5');
    ReadSmallCodeLengths(14, 4, -1);
    const u8 expected[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 0, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(ctx->ptLen[i], expected[i]) << "index " << i;
    }
    EXPECT_EQ(TakeBits(8), kMarker);
}

// The zero run after the third code-length length counts toward the count.
TEST_F(BlockDecoder, ZeroRunOfTheCodeLengthCode) {
    {
        BitWriter out;
        out.Put(5, 5); // count 5
        out.Put(1, 3); // index 0: 1
        out.Put(2, 3); // index 1: 2
        out.Put(2, 3); // index 2: 2
        out.Put(2, 2); // zero run: indexes 3 and 4; the count is used up
        out.Put(kMarker, 8);
        Feed(out.Bytes());
        InitBlockDecoder('5');
        ReadSmallCodeLengths(19, 5, 3);
        EXPECT_EQ(ctx->ptLen[3], 0);
        EXPECT_EQ(ctx->ptLen[4], 0);
        EXPECT_EQ(TakeBits(8), kMarker) << "no length may follow a run that used the count up";
    }
    {
        BitWriter out;
        out.Put(5, 5); // count 5
        out.Put(1, 3); // index 0: 1
        out.Put(2, 3); // index 1: 2
        out.Put(3, 3); // index 2: 3
        out.Put(0, 2); // zero run: none
        out.Put(4, 3); // index 3: 4
        out.Put(4, 3); // index 4: 4
        out.Put(kMarker, 8);
        Feed(out.Bytes());
        InitBlockDecoder('5');
        ReadSmallCodeLengths(19, 5, 3);
        EXPECT_EQ(ctx->ptLen[3], 4);
        EXPECT_EQ(ctx->ptLen[4], 4);
        EXPECT_EQ(TakeBits(8), kMarker);
    }
}

TEST_F(BlockDecoder, SingleSymbolCodeLengthCodeTakesNoBitsPerLength) {
    BitWriter out;
    out.Put(0, 5); // code-length count 0
    out.Put(4, 5); // its one symbol: 4, the length 2
    out.Put(4, 9); // literal/length count 4
    out.Put(kMarker, 8);
    Feed(out.Bytes());
    InitBlockDecoder('5');
    ReadSmallCodeLengths(19, 5, 3);
    ReadLiteralCodeLengths();
    for (u16 s = 0; s < 510; ++s) {
        ASSERT_EQ(ctx->charLen[s], s < 4 ? 2 : 0) << s;
    }
    EXPECT_EQ(ctx->charTable[0], 0);
    EXPECT_EQ(ctx->charTable[4095], 3);
    EXPECT_EQ(TakeBits(8), kMarker);
}

// Writes a block header whose literal/length code is the single symbol `only`.
void SingleSymbolBlock(BitWriter& out, u16 blockSize, u16 only) {
    out.Put(blockSize, 16); // block size
    out.Put(0, 5);          // code-length count 0
    out.Put(0, 5);          // its one symbol (unused)
    out.Put(0, 9);          // literal/length count 0
    out.Put(only, 9);       // its one symbol
    out.Put(0, 4);          // position count 0
    out.Put(0, 4);          // its one symbol
}

// Block size 0 stands for 65536 symbols; a single-symbol literal code takes no bits per symbol.
TEST_F(BlockDecoder, BlockSizeZeroHolds65536Symbols) {
    BitWriter out;
    SingleSymbolBlock(out, 0, 'A');
    SingleSymbolBlock(out, 1, 'B'); // read only after 65536 symbols
    CompressedMember('5', out.Bytes(), 65537);
    DecodeMember();
    EXPECT_EQ(ctx->outCount, 65537u);
    EXPECT_EQ(ctx->window[0], 'B') << "the 65537th byte wraps to offset 0";
    EXPECT_EQ(WindowBytes(1, 65535), std::string(65535, 'A'));
}

// The header of a block is read when its first symbol is asked for, so a member whose last
// symbol ends its block never reads the next one.
TEST_F(BlockDecoder, NoHeaderIsReadAfterTheLastSymbol) {
    BitWriter out;
    SingleSymbolBlock(out, 3, 'z');
    SingleSymbolBlock(out, 0x1234, 'y');
    CompressedMember('5', out.Bytes(), 3);
    DecodeMember();
    EXPECT_EQ(WindowBytes(0, 3), "zzz");
    EXPECT_EQ(ctx->blockLeft, 0);
}

TEST_F(BlockDecoder, PositionSymbolsAndTheirExtraBits) {
    const std::vector<u8> lengths = AllPositionsLengths(17);
    const Code code = CanonicalCode(lengths);
    BitWriter out;
    out.Put(17, 5); // position count
    for (u8 length : lengths) {
        PutSmallLength(out, length);
    }
    PutSymbol(out, code, 1);  // position 1, no extra bits
    PutSymbol(out, code, 16); // 2^15 plus 15 extra bits
    out.Put(0x7FFF, 15);
    PutSymbol(out, code, 0); // position 0
    PutSymbol(out, code, 3); // 4 plus 2 extra bits: 10 -> 6
    out.Put(2, 2);
    out.Put(kMarker, 8);
    Feed(out.Bytes());
    InitBlockDecoder('7');
    ReadSmallCodeLengths(ctx->np, ctx->pbit, -1);
    EXPECT_EQ(DecodeMatchPosition(), 1);
    EXPECT_EQ(DecodeMatchPosition(), 65535);
    EXPECT_EQ(DecodeMatchPosition(), 0);
    EXPECT_EQ(DecodeMatchPosition(), 6);
    EXPECT_EQ(TakeBits(8), kMarker);
}

// A full block with all three codes sent as length lists, literals and matches of every kind.
TEST_F(BlockDecoder, FullBlockDecodesLiteralsAndMatches) {
    for (char method : {'4', '5', '6', '7'}) {
        const u16 np = method >= '6' ? 17 : 14;
        BitWriter out;
        BlockWriter block(out, np, np == 17 ? 5 : 4);
        block.Header(9, AllSymbolsLengths(), AllPositionsLengths(np));
        block.Literal('a');
        block.Literal('b');
        block.Literal('c');
        block.Match(3, 2);   // "abc"
        block.Match(256, 0); // "c" x 256
        block.Literal(0xFF);
        block.Literal(0x00);
        block.Match(4, 263); // "abca": 264 bytes out, so from offset 0
        block.Literal('!');
        const std::string expected =
            "abcabc" + std::string(256, 'c') + std::string("\xFF\x00", 2) + "abca!";
        CompressedMember(method, out.Bytes(), static_cast<u32>(expected.size()));
        DecodeMember();
        EXPECT_EQ(WindowBytes(0, static_cast<u32>(expected.size())), expected) << method;
    }
}

} // namespace
} // namespace decode_test
