#include "decode/crc_sink.h"

#include "engine/errors.h"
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

u16 AccumulateCrc(const u8* data, u16 count) {
    const u16* table = ctx->crcTable;
    u16 crc = ctx->crc;
    for (u16 i = 0; i < count; ++i) {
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
    if (handle != NO_FILE) {
        u16 written = 0;
        // A short count is as fatal as a reported error: the file would be silently truncated.
        if (DosWrite(handle, data, length, &written) != 0 || written != length) {
            ReportError(MSG_WRITE_ERROR, ctx->outPath);
            AbortExtraction(1);
        }
        AccumulateCrc(data, length);
        return;
    }
    if (ctx->toMemory == 1) {
        CopyNoticeText(data, length);
    }
}
