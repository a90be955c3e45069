#include "decode/crc_sink.h"

#include "platform/files.h"

void BuildCrcTable(u16 polynomial) {
    for (u16 i = 0; i < 256; ++i) {
        u16 c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? static_cast<u16>((c >> 1) ^ polynomial) : static_cast<u16>(c >> 1);
        }
        ctx->crcTable[i] = c;
    }
}

namespace {

// Slicing by sixteen: slice[k][b] is the CRC remainder of byte b followed by k zero bytes, so
// sixteen bytes fold in with sixteen independent lookups instead of a chain of dependent ones. The
// slices are constants of CRC_POLYNOMIAL; slice 0 equals the table BuildCrcTable makes for it.
constexpr u16 SLICES = 16;
struct CrcSlices {
    u16 slice[SLICES][256];
};

constexpr CrcSlices MakeCrcSlices() {
    CrcSlices t{};
    for (u16 i = 0; i < 256; ++i) {
        u16 c = i;
        for (int bit = 0; bit < 8; ++bit) {
            c = (c & 1) ? static_cast<u16>((c >> 1) ^ CRC_POLYNOMIAL) : static_cast<u16>(c >> 1);
        }
        t.slice[0][i] = c;
    }
    for (u16 k = 1; k < SLICES; ++k) {
        for (u16 i = 0; i < 256; ++i) {
            const u16 prev = t.slice[k - 1][i];
            t.slice[k][i] = static_cast<u16>((prev >> 8) ^ t.slice[0][prev & 0xFF]);
        }
    }
    return t;
}

constexpr CrcSlices CRC_SLICES = MakeCrcSlices();

// A table built from polynomial p holds p itself at entry 128 (the byte 0x80 reaches bit 0 after
// seven shifts), so that entry tells whether the record's table is the one the slices extend.
bool TableIsStandard(const u16* table) {
    return table[128] == CRC_POLYNOMIAL;
}

} // namespace

u16 AccumulateCrc(const u8* data, u16 count) {
    const u16* table = ctx->crcTable;
    u16 crc = ctx->crc;
    u16 i = 0;
    if (TableIsStandard(table)) {
        const auto& s = CRC_SLICES.slice;
        for (; count - i >= SLICES; i = static_cast<u16>(i + SLICES)) {
            const u8* d = data + i;
            crc = static_cast<u16>(
                s[15][(d[0] ^ crc) & 0xFF] ^ s[14][d[1] ^ (crc >> 8)] ^ s[13][d[2]] ^ s[12][d[3]] ^
                s[11][d[4]] ^ s[10][d[5]] ^ s[9][d[6]] ^ s[8][d[7]] ^ s[7][d[8]] ^ s[6][d[9]] ^
                s[5][d[10]] ^ s[4][d[11]] ^ s[3][d[12]] ^ s[2][d[13]] ^ s[1][d[14]] ^ s[0][d[15]]);
        }
    }
    for (; i < count; ++i) {
        crc = static_cast<u16>(table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    }
    ctx->crc = crc;
    return crc;
}

// The notice text: the block's bytes up to its first NUL, at most 1023 of them, then a NUL. Only
// the block's own bytes are read, whether or not it holds a NUL.
static void CopyNoticeText(const u8* data, u16 length) {
    const u16 limit = length < MSG_BUF_SIZE - 1 ? length : MSG_BUF_SIZE - 1;
    u16 i = 0;
    while (i < limit && data[i] != 0) {
        ctx->msgBuf[i] = static_cast<char>(data[i]);
        ++i;
    }
    ctx->msgBuf[i] = '\0';
}

void EmitBlock(const u8* data, u16 length, i16 handle) {
    if (ctx->decodeStatus != DECODE_OK) {
        return; // nothing decoded after a failure is trusted
    }
    if (handle != NO_FILE) {
        u16 written = 0;
        // A short count fails as a reported error does: the file would be silently truncated.
        if (DosWrite(handle, data, length, &written) != 0 || written != length) {
            ctx->decodeStatus = DECODE_WRITE_FAILED;
            return;
        }
        AccumulateCrc(data, length);
        return;
    }
    if (ctx->toMemory == SINK_NOTICE) {
        CopyNoticeText(data, length);
    } else if (ctx->toMemory == SINK_CHECK_ONLY || ctx->toMemory == SINK_TEST) {
        AccumulateCrc(data, length);
    }
}
