/*
 * Checks that a table built from code lengths leads back to the right symbols. Codes that fit the
 * table's index width must fill whole runs of entries, and longer ones must go on through nodes in
 * ctx->left and ctx->right. Each test builds into the fixture's zeroed context and compares the
 * result with values worked out by hand, with canonical codes or with a snapshot taken before.
 */
#include "decode/decode_table.h"

#include "program/decode/decode_fixture.h"
#include "support/stream_writer.h"

namespace decode_test {
namespace {

using DecodeTable = DecodeTest;

// Entry ranges of an 8-bit table: [from, to] holds value.
struct Run {
    u16 from;
    u16 to;
    u16 value;
};

void ExpectRuns(const u16* table, const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        for (u16 i = run.from; i <= run.to; ++i) {
            ASSERT_EQ(table[i], run.value) << "entry " << i;
        }
    }
}

TEST_F(DecodeTable, ThreeShortCodes) {
    const u8 lengths[] = {1, 2, 2};
    BuildDecodeTable(3, lengths, 8, ctx->ptTable);
    // A code of length n fills 2^(8-n) entries: 128 for length 1, 64 for length 2.
    ExpectRuns(ctx->ptTable, {{0, 127, 0}, {128, 191, 1}, {192, 255, 2}});
    // Nodes are numbered from the symbol count, so 3 would be the first; still zero, it shows that
    // no node was made.
    EXPECT_EQ(ctx->left[3], 0);
    EXPECT_EQ(ctx->right[3], 0);
}

TEST_F(DecodeTable, LongCodesBecomeTreeNodes) {
    const u8 lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    BuildDecodeTable(11, lengths, 8, ctx->ptTable);
    ExpectRuns(ctx->ptTable, {{0, 127, 0},
                              {128, 191, 1},
                              {192, 223, 2},
                              {224, 239, 3},
                              {240, 247, 4},
                              {248, 251, 5},
                              {252, 253, 6},
                              {254, 254, 7},
                              {255, 255, 11}});
    // Entry 255 is shared by the codes over 8 bits and holds node 11. A ninth bit of 0 gives
    // symbol 8; a 1 leads to node 12, where the tenth bit picks 9 or 10.
    EXPECT_EQ(ctx->left[11], 8);
    EXPECT_EQ(ctx->right[11], 12);
    EXPECT_EQ(ctx->left[12], 9);
    EXPECT_EQ(ctx->right[12], 10);
}

TEST_F(DecodeTable, AllLengthsZeroLeaveTheTableAlone) {
    for (u16 i = 0; i < 256; ++i) {
        ctx->ptTable[i] = static_cast<u16>(i * 3);
    }
    const u8 lengths[19] = {};
    BuildDecodeTable(19, lengths, 8, ctx->ptTable);
    for (u16 i = 0; i < 256; ++i) {
        ASSERT_EQ(ctx->ptTable[i], i * 3);
    }
}

// Lengths 8 to 16 over 510 symbols: 9 of 8 bits, 493 of 9 bits, and one 9-bit slot split into
// a chain of 10, 11, ..., 16, 16 bits (2304 + 63104 + 128 units of 2^-16).
std::vector<u8> MixedLiteralLengths() {
    std::vector<u8> lengths(510, 9);
    for (int s = 0; s < 9; ++s) {
        lengths[s] = 8;
    }
    const u8 chain[] = {10, 11, 12, 13, 14, 15, 16, 16};
    for (int i = 0; i < 8; ++i) {
        lengths[300 + i * 25] = chain[i]; // spread out, so long codes are not all at the end
    }
    return lengths;
}

// Every symbol's canonical code, decoded through the 12-bit table and the tree, gives the symbol
// back after exactly its length in bits.
TEST_F(DecodeTable, EveryCodeDecodesToItsSymbol) {
    const std::vector<u8> lengths = MixedLiteralLengths();
    u32 total = 0;
    for (u8 length : lengths) {
        total += 65536u >> length;
    }
    ASSERT_EQ(total, 65536u);
    BuildDecodeTable(510, lengths.data(), 12, ctx->charTable);
    const Code code = CanonicalCode(lengths);
    for (u16 s = 0; s < 510; ++s) {
        // Left-aligned in 16 bits, so that the top 12 index the table whatever the length.
        const u16 bits = static_cast<u16>(code.code[s] << (16 - lengths[s]));
        u16 value = ctx->charTable[bits >> 4];
        int steps = 0;
        // Values from 510 up are nodes. The mask runs out after four steps, just enough for a
        // 16-bit code.
        for (u16 mask = 0x0008; value >= 510; mask >>= 1) { // the bit after the 12
            ASSERT_NE(mask, 0) << "symbol " << s << ": walk too long";
            value = (bits & mask) ? ctx->right[value] : ctx->left[value];
            ++steps;
        }
        EXPECT_EQ(value, s);
        EXPECT_EQ(steps, lengths[s] > 12 ? lengths[s] - 12 : 0) << "symbol " << s;
    }
}

TEST_F(DecodeTable, PositionCodeLeavesTheLiteralTreeAlone) {
    const std::vector<u8> lengths = MixedLiteralLengths();
    BuildDecodeTable(510, lengths.data(), 12, ctx->charTable);
    const std::vector<u16> table(ctx->charTable, ctx->charTable + 4096);
    // Both codes share left and right; the literal code's nodes start at 510.
    const std::vector<u16> left(ctx->left + 510, ctx->left + TREE_NODES);
    const std::vector<u16> right(ctx->right + 510, ctx->right + TREE_NODES);

    // A complete code whose nine lengths over 8 need eight nodes, 17 to 24, well below 510.
    const u8 positions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 16, 15};
    BuildDecodeTable(17, positions, 8, ctx->ptTable);
    EXPECT_EQ(std::vector<u16>(ctx->charTable, ctx->charTable + 4096), table);
    EXPECT_EQ(std::vector<u16>(ctx->left + 510, ctx->left + TREE_NODES), left);
    EXPECT_EQ(std::vector<u16>(ctx->right + 510, ctx->right + TREE_NODES), right);
}

} // namespace
} // namespace decode_test
