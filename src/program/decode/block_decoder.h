// Blocks of compressed data: their headers, their codes and their symbols.
//
// A block is a 16-bit symbol count, the code-length code, the literal/length code lengths, the
// position code, then the symbols. Literal/length symbols 0-255 are bytes, 256-509 match lengths
// 3-256; position symbol d means 0 (d = 0) or 2^(d-1) plus d-1 further bits. The symbol
// decoders work on a BitReservoir and are inline: the window loop calls them for every symbol.
#pragma once

#include "base/context.h"
#include "decode/bit_input.h"
#include "decode/bit_reservoir.h"

void InitBlockDecoder(u16 methodChar);
// Reads the next block header: its size into blockLeft and its three codes.
void ReadBlockHeader();
void ReadSmallCodeLengths(u16 nn, u16 w, i16 zeroRunIndex);
void ReadLiteralCodeLengths();

// Longest walk below a table entry: codes are at most 16 bits long.
constexpr u16 LITLEN_WALK_BITS = MAX_CODE_LENGTH - LITLEN_TABLE_BITS;
constexpr u16 SMALL_WALK_BITS = MAX_CODE_LENGTH - SMALL_TABLE_BITS;

// What is left of a code after the table bits. A code that was emptied (all its lengths sent as 0
// keep the previous tables) may reach symbols whose length is now 0; nothing is left of them.
inline u8 BitsBelowTable(u8 length, u16 tablebits) {
    return length > tablebits ? static_cast<u8>(length - tablebits) : 0;
}

// The literal/length symbol at the front of the reservoir, consumed.
inline u16 TakeLiteralSymbol(BitReservoir* r) {
    const SfxContext* c = ctx;
    u16 symbol = c->charTable[ReservoirLookahead(r) >> (16 - LITLEN_TABLE_BITS)];
    if (symbol < LITLEN_SYMBOLS) {
        ConsumeReservoir(r, c->charLen[symbol]);
        return symbol;
    }
    // Nodes at and above 510 belong to the literal/length tree alone, which the last build left
    // complete, so this walk ends at a symbol within LITLEN_WALK_BITS steps.
    ConsumeReservoir(r, LITLEN_TABLE_BITS);
    const u16 lookahead = ReservoirLookahead(r);
    u16 mask = 0x8000;
    do {
        symbol = (lookahead & mask) ? c->right[symbol] : c->left[symbol];
        mask = static_cast<u16>(mask >> 1);
    } while (symbol >= LITLEN_SYMBOLS);
    ConsumeReservoir(r, BitsBelowTable(c->charLen[symbol], LITLEN_TABLE_BITS));
    return symbol;
}

// The match position at the front of the reservoir (0 to 65535), consumed with its extra bits.
inline u16 TakeMatchPosition(BitReservoir* r) {
    const SfxContext* c = ctx;
    const u16 np = c->np;
    u16 d = c->ptTable[ReservoirLookahead(r) >> (16 - SMALL_TABLE_BITS)];
    if (d < np) {
        ConsumeReservoir(r, c->ptLen[d]);
    } else {
        // The position table may still be the code-length code's when the position code was sent
        // empty; its nodes then need not lead to a position symbol, so the walk is cut off at the
        // longest possible code and falls back to position symbol 0.
        ConsumeReservoir(r, SMALL_TABLE_BITS);
        const u16 lookahead = ReservoirLookahead(r);
        u16 mask = 0x8000;
        u16 steps = 0;
        do {
            d = (lookahead & mask) ? c->right[d] : c->left[d];
            mask = static_cast<u16>(mask >> 1);
        } while (d >= np && ++steps < SMALL_WALK_BITS);
        if (d >= np) {
            d = 0;
        }
        ConsumeReservoir(r, BitsBelowTable(c->ptLen[d], SMALL_TABLE_BITS));
    }
    if (d == 0) {
        return 0;
    }
    const u32 extra = d - 1u; // 0 to 15: d is below np, at most 17
    const u32 value = u32{ReservoirLookahead(r)} >> (16 - extra);
    ConsumeReservoir(r, extra);
    return static_cast<u16>((1u << extra) + value);
}

// A literal (0 to 255) or a match length symbol (256 to 509), from the bit input's fields.
inline u16 DecodeLiteralSymbol() {
    SfxContext* c = ctx;
    if (c->blockLeft == 0) {
        ReadBlockHeader();
    }
    --c->blockLeft; // a block size of 0 means 65536 symbols
    BitReservoir r;
    LoadReservoir(&r);
    const u16 symbol = TakeLiteralSymbol(&r);
    SaveReservoir(&r);
    return symbol;
}

// The position (0 to 65535) of the match whose length was just returned.
inline u16 DecodeMatchPosition() {
    BitReservoir r;
    LoadReservoir(&r);
    const u16 position = TakeMatchPosition(&r);
    SaveReservoir(&r);
    return position;
}
