// The bit stream of a member's packed data, most significant bit first.
//
// bitBuf always shows the next 16 bits of the stream; subBitBuf holds the byte being shifted in,
// its unused bits at the top, and bitCount says how many of them are left (0 to 8). Bytes come
// from inBuf, refilled from the archive in steps of up to 4096 bytes, never beyond the member's
// packed size (packedLeft); past the member the stream goes on with zero bits. ConsumeBits and
// NextInputByte are defined here, inline, because the block decoder calls them once or twice per
// symbol; only the refill of inBuf and a failed read are out of line.
#pragma once

#include "base/context.h"

// Refills inBuf from the start with min(want, 4096) bytes; -1 when the read fails (inPos is then
// left alone), else the first byte. A short read is not noticed: the rest of inBuf keeps its old
// bytes, which are delivered as they are.
i16 RefillInputBuffer(i16 handle, u32 want);
// A failed refill: the member's decoding is marked DECODE_READ_FAILED, and the stream goes on
// with zero bits, so that the decoder reaches its next check without reading again.
void InputReadFailed();

// The next byte of inBuf, refilled with at most min(want, 4096) bytes when used up; -1 when the
// refill fails. want counts the member's packed bytes not yet read, this one included.
inline i16 NextInputByte(i16 handle, u32 want) {
    if (ctx->inPos >= IN_BUF_SIZE) {
        return RefillInputBuffer(handle, want);
    }
    return ctx->inBuf[ctx->inPos++];
}

// Drops n (0 to 17) bits of the look-ahead and shifts n new ones in; zero bits past the member.
inline void ConsumeBits(u8 n) {
    SfxContext* c = ctx;
    u16 bitBuf = c->bitBuf;
    while (c->bitCount < n) {
        n = static_cast<u8>(n - c->bitCount);
        bitBuf = static_cast<u16>((bitBuf << c->bitCount) + (c->subBitBuf >> (8 - c->bitCount)));
        if (c->packedLeft != 0) {
            --c->packedLeft;
            const i16 byte = NextInputByte(c->archiveFile, c->packedLeft + 1);
            if (byte < 0) {
                InputReadFailed();
            }
            c->subBitBuf = byte < 0 ? 0 : static_cast<u8>(byte);
        } else {
            c->subBitBuf = 0;
        }
        c->bitCount = 8;
    }
    c->bitCount = static_cast<u8>(c->bitCount - n);
    c->bitBuf = static_cast<u16>((bitBuf << n) + (c->subBitBuf >> (8 - n)));
    c->subBitBuf = static_cast<u8>(c->subBitBuf << n);
}

// The next n (0 to 16) bits as a number, then consumed; 0 for n = 0.
inline u16 TakeBits(u8 n) {
    const u16 value = static_cast<u16>(ctx->bitBuf >> (16 - n));
    ConsumeBits(n);
    return value;
}
