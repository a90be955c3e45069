#include "decode/block_decoder.h"

#include <cstring>
#include <iterator>

#include "decode/decode_table.h"

// The methods differ only in the size of the position code, whose parameters the image format
// gives. The decoder bounds the position symbols by the count field's width rather than by the
// method: every method with a 5-bit count ("-lh6-" as well as "-lh7-") may send up to the 17
// symbols the tables are sized for. A character that names no compressed method (a directory
// entry that claims data) is read like the largest method, the format's last.
constexpr const image_format::MethodParameters& LARGEST_METHOD =
    image_format::COMPRESSED_METHODS[std::size(image_format::COMPRESSED_METHODS) - 1];

// The most position symbols any method with a count field of this width sends.
constexpr u16 PositionSymbolBound(u8 positionBits) {
    u16 bound = 0;
    for (const image_format::MethodParameters& m : image_format::COMPRESSED_METHODS) {
        if (m.positionBits == positionBits && m.positionSymbols > bound) {
            bound = m.positionSymbols;
        }
    }
    return bound;
}
static_assert(PositionSymbolBound(LARGEST_METHOD.positionBits) <= 17,
              "a position symbol below 17 has at most 15 extra bits, which the look-ahead holds");

// The code-length code: a 5-bit count, and 2 bits of zero run right after the third length.
constexpr u16 CLEN_COUNT_BITS = 5;
constexpr i16 CLEN_ZERO_RUN_INDEX = 3;
constexpr i16 NO_ZERO_RUN = -1;
constexpr u8 LITLEN_COUNT_BITS = 9;

// Damaged data that the tables cannot hold ends the member like an incomplete code; both lookup
// tables are cleared to symbol 0, a leaf, until the decoder sees the status.
static void BadBlock() {
    ctx->decodeStatus = DECODE_BAD_TABLE;
    std::memset(ctx->charTable, 0, sizeof ctx->charTable);
    std::memset(ctx->ptTable, 0, sizeof ctx->ptTable);
}

void InitBlockDecoder(u16 methodChar) {
    const image_format::MethodParameters* method =
        image_format::FindMethod(static_cast<char>(methodChar));
    const u8 positionBits = (method != nullptr ? *method : LARGEST_METHOD).positionBits;
    ctx->np = PositionSymbolBound(positionBits);
    ctx->pbit = positionBits;
    ctx->bitBuf = 0;
    ctx->subBitBuf = 0;
    ctx->bitCount = 0;
    ConsumeBits(16);
    ctx->blockLeft = 0;
}

void ReadBlockHeader() {
    ctx->blockLeft = TakeBits(16);
    ReadSmallCodeLengths(CLEN_SYMBOLS, CLEN_COUNT_BITS, CLEN_ZERO_RUN_INDEX);
    if (ctx->decodeStatus == DECODE_OK) {
        ReadLiteralCodeLengths();
    }
    if (ctx->decodeStatus == DECODE_OK) {
        ReadSmallCodeLengths(ctx->np, ctx->pbit, NO_ZERO_RUN);
    }
}

void ReadSmallCodeLengths(u16 nn, u16 w, i16 zeroRunIndex) {
    SfxContext* c = ctx;
    const u16 n = TakeBits(static_cast<u8>(w));
    if (n == 0) {
        // One symbol and no bits per lookup. A symbol outside the code could only index past the
        // lengths and reach tree links that belong to no code, so it is refused.
        const u16 only = TakeBits(static_cast<u8>(w));
        if (only >= nn) {
            BadBlock();
            return;
        }
        for (u16 i = 0; i < nn; ++i) {
            c->ptLen[i] = 0;
        }
        for (u16& entry : c->ptTable) {
            entry = only;
        }
        return;
    }
    // n has at most 5 bits, and the zero run stands at index 3, so i stays below 31: well inside
    // the 128 lengths. Lengths beyond nn are stored but take no part in the build.
    u16 i = 0;
    while (i < n) {
        u16 v = static_cast<u16>(c->bitBuf >> 13);
        if (v == 7) {
            u16 mask = 0x1000;
            while (c->bitBuf & mask) {
                ++v;
                mask = static_cast<u16>(mask >> 1);
            }
        }
        ConsumeBits(static_cast<u8>(v < 7 ? 3 : v - 3));
        c->ptLen[i++] = static_cast<u8>(v);
        if (static_cast<i16>(i) == zeroRunIndex) {
            for (u16 z = TakeBits(2); z > 0; --z) {
                c->ptLen[i++] = 0;
            }
        }
    }
    while (i < nn) {
        c->ptLen[i++] = 0;
    }
    BuildDecodeTable(nn, c->ptLen, SMALL_TABLE_BITS, c->ptTable);
}

// A code-length symbol from the look-ahead, without consuming it. The walk tests the bits right
// below the 8 table bits in place; it is cut off at the longest code, and falls back to symbol 0,
// for a table left over from an earlier code when this one was sent empty.
static u16 PeekCodeLengthSymbol() {
    SfxContext* c = ctx;
    u16 symbol = c->ptTable[c->bitBuf >> (16 - SMALL_TABLE_BITS)];
    u16 mask = 0x80;
    while (symbol >= CLEN_SYMBOLS) {
        if (mask == 0) {
            return 0;
        }
        symbol = (c->bitBuf & mask) ? c->right[symbol] : c->left[symbol];
        mask = static_cast<u16>(mask >> 1);
    }
    return symbol;
}

void ReadLiteralCodeLengths() {
    SfxContext* c = ctx;
    const u16 n = TakeBits(LITLEN_COUNT_BITS);
    if (n == 0) {
        const u16 only = TakeBits(LITLEN_COUNT_BITS);
        if (only >= LITLEN_SYMBOLS) {
            BadBlock();
            return;
        }
        for (u8& length : c->charLen) {
            length = 0;
        }
        for (u16& entry : c->charTable) {
            entry = only;
        }
        return;
    }
    // A 9-bit count can announce 511 lengths, and a zero run can reach 531 entries; charLen has
    // 510. Such a header comes only from damaged data and is refused rather than cut to fit.
    if (n > LITLEN_SYMBOLS) {
        BadBlock();
        return;
    }
    u16 i = 0;
    while (i < n) {
        const u16 symbol = PeekCodeLengthSymbol();
        ConsumeBits(c->ptLen[symbol]);
        if (symbol >= 3) {
            c->charLen[i++] = static_cast<u8>(symbol - 2);
            continue;
        }
        u16 run = 1;
        if (symbol == 1) {
            run = static_cast<u16>(TakeBits(4) + 3);
        } else if (symbol == 2) {
            run = static_cast<u16>(TakeBits(9) + 20);
        }
        if (run > LITLEN_SYMBOLS - i) {
            BadBlock();
            return;
        }
        std::memset(c->charLen + i, 0, run);
        i = static_cast<u16>(i + run);
    }
    std::memset(c->charLen + i, 0, LITLEN_SYMBOLS - i);
    BuildDecodeTable(LITLEN_SYMBOLS, c->charLen, LITLEN_TABLE_BITS, c->charTable);
}
