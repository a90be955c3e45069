// The window loop's bit reservoir against the bit input it stands in for: after any run of
// consumes, handing the reservoir back must leave exactly the fields the bit input would have
// (look-ahead, pending bits, inBuf position and packed bytes left), also near the end of inBuf
// and past the end of the member's packed data.
#include "decode/bit_reservoir.h"

#include "decode/bit_input.h"
#include "program/decode/decode_fixture.h"

namespace decode_test {
namespace {

using BitReservoirTest = DecodeTest;

struct BitState {
    u16 bitBuf;
    u8 subBitBuf;
    u8 bitCount;
    u16 inPos;
    u32 packedLeft;
    bool operator==(const BitState&) const = default;
};

BitState StateOf(const SfxContext* c) {
    return {c->bitBuf, c->subBitBuf, c->bitCount, c->inPos, c->packedLeft};
}

void Prime(SfxContext* c, const std::string& packed) {
    std::memcpy(c->inBuf, packed.data(), packed.size());
    c->inPos = 0;
    c->packedLeft = static_cast<u32>(packed.size());
    c->bitBuf = 0;
    c->subBitBuf = 0;
    c->bitCount = 0;
    ConsumeBits(16);
}

TEST_F(BitReservoirTest, HandsBackWhatTheBitInputWouldHold) {
    SfxContext* reservoirRecord = ctx;
    SfxContext bitInputRecord{};
    u32 seed = 7;
    auto next = [&seed] {
        seed = seed * 1664525 + 1013904223;
        return seed >> 8;
    };
    for (u32 size : {0u, 1u, 2u, 3u, 7u, 8u, 9u, 15u, 100u, 4089u, 4095u, 4096u}) {
        std::string packed(size, '\0');
        for (char& byte : packed) {
            byte = static_cast<char>(next());
        }
        ctx = &bitInputRecord;
        Prime(ctx, packed);
        ctx = reservoirRecord;
        Prime(ctx, packed);
        BitReservoir r;
        LoadReservoir(&r);
        // Far enough to run every member into its zero bits.
        for (u32 step = 0; step < 2500; ++step) {
            const u32 n = next() % 17;
            ASSERT_EQ(ReservoirLookahead(&r), bitInputRecord.bitBuf) << "size " << size;
            ctx = &bitInputRecord;
            ConsumeBits(static_cast<u8>(n));
            const BitState expected = StateOf(ctx);
            ctx = reservoirRecord;
            ConsumeReservoir(&r, n);
            SaveReservoir(&r);
            ASSERT_TRUE(StateOf(ctx) == expected)
                << "size " << size << ", step " << step << ": bitBuf " << ctx->bitBuf << " vs "
                << expected.bitBuf << ", inPos " << ctx->inPos << " vs " << expected.inPos
                << ", packedLeft " << ctx->packedLeft << " vs " << expected.packedLeft
                << ", bitCount " << int{ctx->bitCount} << " vs " << int{expected.bitCount};
            if (step % 3 == 0) {
                LoadReservoir(&r); // picking up from the fields is as good as going on
            }
        }
    }
    ctx = reservoirRecord;
}

} // namespace
} // namespace decode_test
