/*
 * Checks the CRC and the in-memory output sink, both of which work on the shared context.
 * BuildCrcTable has to run before AccumulateCrc, which carries its running value in ctx->crc from
 * call to call and also returns it, so a test resets that field to begin a new sum. The results
 * are held against known values and against a table-free bitwise calculation. The notice tests set
 * ctx->toMemory first, then pass blocks to EmitBlock with NO_FILE and look at what reached
 * ctx->msgBuf.
 */
#include "decode/crc_sink.h"

#include "program/decode/decode_fixture.h"

namespace decode_test {
namespace {

using Crc = DecodeTest;

TEST_F(Crc, TableEntriesOfTheReflectedPolynomial) {
    BuildCrcTable(CRC_POLYNOMIAL);
    EXPECT_EQ(ctx->crcTable[0], 0x0000);
    EXPECT_EQ(ctx->crcTable[1], 0xC0C1);
    // Index 128 reaches bit 0 only after seven plain shifts, so the eighth step leaves the
    // polynomial itself.
    EXPECT_EQ(ctx->crcTable[128], 0xA001);
    EXPECT_EQ(ctx->crcTable[255], 0x4040);
}

TEST_F(Crc, CheckValuesAndContinuation) {
    BuildCrcTable(CRC_POLYNOMIAL);
    const u8 digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // An empty block leaves the running value at 0, so the nine digits can follow without a reset.
    EXPECT_EQ(AccumulateCrc(digits, 0), 0);
    EXPECT_EQ(AccumulateCrc(digits, 9), 0xBB3D);
    ctx->crc = 0;
    AccumulateCrc(digits, 4);
    EXPECT_EQ(AccumulateCrc(digits + 4, 5), 0xBB3D) << "blocks fold in one after the other";
    EXPECT_EQ(ctx->crc, 0xBB3D);
    ctx->crc = 0;
    const u8 one = 0x01;
    EXPECT_EQ(AccumulateCrc(&one, 1), 0xC0C1);
}

// Bit by bit, least significant first: the definition, without any table.
u16 BitwiseCrc(u16 polynomial, u16 crc, const u8* data, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        crc = static_cast<u16>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            // The bit shifted out decides whether the polynomial is applied: from 0x0001 the first
            // two steps give 0xA001 and 0xF001, and the eighth gives 0xC0C1.
            crc =
                (crc & 1) ? static_cast<u16>((crc >> 1) ^ polynomial) : static_cast<u16>(crc >> 1);
        }
    }
    return crc;
}

TEST_F(Crc, LongBlocksAtEveryLengthAndAlignmentMatchTheDefinition) {
    std::vector<u8> data(40000);
    u32 seed = 12345;
    for (u8& byte : data) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<u8>(seed >> 16);
    }
    // Two polynomials: the one the system uses, and another, whose table must be used as built.
    for (const u16 polynomial : {CRC_POLYNOMIAL, u16{0x8408}}) {
        BuildCrcTable(polynomial);
        // Offsets 0 to 8 cover every alignment within eight bytes, and one full step beyond.
        for (size_t offset = 0; offset < 9; ++offset) {
            for (size_t length :
                 {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{15}, size_t{16},
                  size_t{17}, size_t{63}, size_t{32768}, data.size() - offset}) {
                // A nonzero start shows that the earlier value is carried in, even for length 0,
                // where it must come back unchanged.
                ctx->crc = 0x1D0F;
                const u16 got = AccumulateCrc(data.data() + offset, static_cast<u16>(length));
                EXPECT_EQ(got, BitwiseCrc(polynomial, 0x1D0F, data.data() + offset, length))
                    << "polynomial " << polynomial << ", offset " << offset << ", length "
                    << length;
                EXPECT_EQ(ctx->crc, got);
            }
        }
    }
}

using NoticeSink = DecodeTest;

struct NoticeCase {
    const char* what;
    u16 length;
    int nulAt; // -1: no NUL in the block
    size_t expectedLength;
};

TEST_F(NoticeSink, CopiesUpToTheFirstNulAndAtMost1023Bytes) {
    const NoticeCase cases[] = {
        {"short text", 5, -1, 5},
        {"1024 bytes without NUL", 1024, -1, 1023},
        {"a full half without NUL", 32768, -1, 1023},
        {"NUL at 10", 2000, 10, 10},
        {"NUL at 0", 30, 0, 0},
        {"exactly 1023", 1023, -1, 1023},
    };
    for (const NoticeCase& c : cases) {
        std::vector<u8> block(c.length, 'a');
        if (c.nulAt >= 0) {
            block[c.nulAt] = 0;
        }
        // The filler makes a missing terminator visible: five copied bytes would otherwise run on
        // into X.
        std::memset(ctx->msgBuf, 'X', MSG_BUF_SIZE);
        ctx->toMemory = SINK_NOTICE;
        ctx->crc = 0x1234;
        EmitBlock(block.data(), c.length, NO_FILE);
        EXPECT_EQ(std::strlen(ctx->msgBuf), c.expectedLength) << c.what;
        EXPECT_EQ(std::string(ctx->msgBuf), std::string(c.expectedLength, 'a')) << c.what;
        EXPECT_EQ(ctx->crc, 0x1234) << c.what << ": the notice is not folded into the CRC";
    }
}

TEST_F(NoticeSink, ASecondBlockReplacesTheFirst) {
    ctx->toMemory = SINK_NOTICE;
    const u8 first[] = {'f', 'i', 'r', 's', 't'};
    // Shorter than the first text, so a missing terminator would show as "twost" and appending as
    // "firsttwo".
    const u8 second[] = {'t', 'w', 'o'};
    EmitBlock(first, sizeof first, NO_FILE);
    EmitBlock(second, sizeof second, NO_FILE);
    EXPECT_STREQ(ctx->msgBuf, "two");
}

TEST_F(NoticeSink, WithoutNoticeModeTheBlockIsDiscarded) {
    std::strcpy(ctx->msgBuf, "kept");
    ctx->toMemory = SINK_DISCARD;
    ctx->crc = 0x5555;
    const u8 block[] = {'n', 'e', 'w'};
    EmitBlock(block, sizeof block, NO_FILE);
    EXPECT_STREQ(ctx->msgBuf, "kept");
    EXPECT_EQ(ctx->crc, 0x5555);
}

} // namespace
} // namespace decode_test
