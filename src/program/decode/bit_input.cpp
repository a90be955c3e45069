#include "decode/bit_input.h"

#include "platform/files.h"

i16 RefillInputBuffer(i16 handle, u32 want) {
    const u16 count = want < IN_BUF_SIZE ? static_cast<u16>(want) : IN_BUF_SIZE;
    u16 done = 0;
    if (DosRead(handle, ctx->inBuf, count, &done) != 0) {
        return -1;
    }
    // Byte 0 is returned now, so reading resumes at 1.
    ctx->inPos = 1;
    return ctx->inBuf[0];
}

void InputReadFailed() {
    ctx->decodeStatus = DECODE_READ_FAILED;
    ctx->packedLeft = 0;
}
