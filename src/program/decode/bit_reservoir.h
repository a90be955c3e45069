// A wider working copy of the bit input for the window loop.
//
// The bit input keeps 16 bits of look-ahead in bitBuf plus up to 8 in subBitBuf and takes one
// byte of inBuf per call. The window loop instead holds up to 64 bits of the stream in a local
// record and takes up to eight bytes of inBuf at once, which the per-symbol path needs far less
// often. It reads the file exactly as the bit input would: bytes are taken early only while they
// are already in inBuf, and inBuf is refilled only at the point where the bit input would need
// its next byte, that is when fewer than 16 bits would be left after a consume. Before anything
// else looks at the bit input (a block header, a flush, the end of the member, a fatal exit) the
// record is handed back with SaveReservoir, which puts the bytes taken early back into inBuf
// (inPos and packedLeft step back), so the fields read exactly as if the bit input had done all
// the work.
#pragma once

#include <bit>
#include <cstring>

#include "base/context.h"

struct BitReservoir {
    // The next `avail` bits of the stream, first bit at bit 63; all bits below them are 0.
    u64 bits;
    // Valid bits in `bits`: at least 16 after every consume, so the look-ahead is always there.
    u32 avail;
    u32 inPos;      // ctx->inPos while the record is loaded; 4096 or more: inBuf is used up
    u32 packedLeft; // ctx->packedLeft while the record is loaded
};

// The look-ahead bitBuf would show.
constexpr u32 LOOKAHEAD_BITS = 16;

// Takes over the bit input's state from the record.
inline void LoadReservoir(BitReservoir* r) {
    const SfxContext* c = ctx;
    const u32 pending = c->bitCount; // unused bits at the top of subBitBuf
    const u8 subBits = static_cast<u8>(c->subBitBuf & (0xFF00u >> pending));
    r->bits = (u64{c->bitBuf} << 48) | (u64{subBits} << 40);
    r->avail = LOOKAHEAD_BITS + pending;
    r->inPos = c->inPos;
    r->packedLeft = c->packedLeft;
}

// Hands the state back to the record: bitBuf, subBitBuf and bitCount as the bit input would have
// them after the same consumes, and the whole bytes beyond them returned to inBuf.
inline void SaveReservoir(const BitReservoir* r) {
    SfxContext* c = ctx;
    const u32 beyond = r->avail - LOOKAHEAD_BITS;
    const u32 pending = beyond & 7;
    const u32 early = beyond >> 3; // bytes taken before the bit input would have taken them
    c->bitBuf = static_cast<u16>(r->bits >> 48);
    c->subBitBuf = static_cast<u8>((r->bits >> 40) & (0xFF00u >> pending));
    c->bitCount = static_cast<u8>(pending);
    c->inPos = static_cast<u16>(r->inPos - early);
    c->packedLeft = r->packedLeft + early;
}

// Tops the reservoir up byte by byte, refilling inBuf from the archive when the look-ahead needs
// it; near the end of inBuf or of the member. A read error is fatal, as in the bit input. Taken
// and returned by value, so that the caller's record never has its address taken and can live
// in registers.
BitReservoir RefillReservoirSlowly(BitReservoir r);

// Makes sure the 16 bits of look-ahead are there: eight bytes at once while inBuf and the member
// both hold that many, else the slow path.
inline void RefillReservoir(BitReservoir* r) {
    if (r->inPos <= IN_BUF_SIZE - 8u && r->packedLeft >= 8) {
        u64 word;
        std::memcpy(&word, ctx->inBuf + r->inPos, sizeof word);
        if constexpr (std::endian::native == std::endian::little) {
            word = __builtin_bswap64(word); // the first byte on top, as the stream is read
        }
        const u32 take = (63 - r->avail) >> 3; // whole bytes that fit: 5 to 8
        word &= ~u64{0} << (64 - 8 * take);
        r->bits |= word >> r->avail;
        r->avail += 8 * take;
        r->inPos += take;
        r->packedLeft -= take;
        return;
    }
    *r = RefillReservoirSlowly(*r);
}

// Drops n (0 to 16) bits of the look-ahead.
inline void ConsumeReservoir(BitReservoir* r, u32 n) {
    r->bits <<= n;
    r->avail -= n;
    if (r->avail < LOOKAHEAD_BITS) {
        RefillReservoir(r);
    }
}

// The 16 bits of look-ahead, as bitBuf would show them.
inline u16 ReservoirLookahead(const BitReservoir* r) {
    return static_cast<u16>(r->bits >> 48);
}
