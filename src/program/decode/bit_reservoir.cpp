#include "decode/bit_reservoir.h"

#include "decode/bit_input.h"

// The reservoir holds at most 64 bits; a byte is added only while 8 more fit.
constexpr u32 ROOM_FOR_A_BYTE = 56;

BitReservoir RefillReservoirSlowly(BitReservoir r) {
    SfxContext* c = ctx;
    // What the look-ahead needs, byte by byte as the bit input takes them: past the member's
    // packed data zero bytes (the bits below avail are 0 already), and an empty inBuf is
    // refilled at exactly the byte where the bit input would refill it.
    while (r.avail < LOOKAHEAD_BITS) {
        if (r.packedLeft == 0) {
            r.avail += 8;
            continue;
        }
        u8 byte;
        if (r.inPos >= IN_BUF_SIZE) {
            const i16 first = RefillInputBuffer(c->archiveFile, r.packedLeft);
            if (first < 0) {
                InputReadFailed();
                r.packedLeft = 0;
                continue;
            }
            byte = static_cast<u8>(first);
            r.inPos = 1;
        } else {
            byte = c->inBuf[r.inPos++];
        }
        --r.packedLeft;
        r.bits |= u64{byte} << (ROOM_FOR_A_BYTE - r.avail);
        r.avail += 8;
    }
    // Then whatever of the member is still in inBuf and fits, without reading the file.
    while (r.avail <= ROOM_FOR_A_BYTE && r.packedLeft != 0 && r.inPos < IN_BUF_SIZE) {
        --r.packedLeft;
        r.bits |= u64{c->inBuf[r.inPos++]} << (ROOM_FOR_A_BYTE - r.avail);
        r.avail += 8;
    }
    return r;
}
