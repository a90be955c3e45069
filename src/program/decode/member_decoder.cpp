#include "decode/member_decoder.h"

#include <cstring>

#include "base/member_fields.h"
#include "decode/bit_reservoir.h"
#include "decode/block_decoder.h"
#include "decode/crc_sink.h"
#include "decode/match_copy.h"
#include "platform/files.h"

// The window is one 64 KiB ring: every position is a u16 and wraps by itself. Output leaves it one
// 32 KiB half at a time; a match may run up to 255 bytes past the end of the half being filled,
// into the other half, which has been emitted already and is emitted next, with those bytes.
constexpr u8 SPACE = 0x20;
constexpr u16 MATCH_LENGTH_BIAS = 253; // symbol 256 is a match of 3 bytes

ProgressHook progressHook;

// Tells the hook how far the member's output has come, when there is a file (or a test) and a
// hook.
static void ReportProgress(u32 done, u32 total) {
    if ((ctx->outFile != NO_FILE || ctx->toMemory == SINK_TEST) && progressHook != nullptr) {
        progressHook(done, total);
    }
}

static void FlushHalf(u16 flushStart, u16 length) {
    EmitBlock(ctx->window + flushStart, length, ctx->outFile);
}

void DecodeMember() {
    SfxContext* c = ctx;
    c->origSize = MemberUnpackedSize();
    c->packedLeft = MemberPackedSize();
    c->crc = 0;

    // Matches that reach before the member's start see spaces in the upper half and whatever
    // the previous member left in the lower one.
    u8* const window = c->window;
    std::memset(window + HALF_WINDOW, SPACE, WINDOW_SIZE - HALF_WINDOW);
    InitBlockDecoder(MemberMethodChar());

    i32 halfRoom = HALF_WINDOW; // bytes still missing from the half at flushStart
    u16 flushStart = 0;
    u16 winPos = 0;
    // Counted wide: a last match may run past origSize, and near 2^32 past what 32 bits hold.
    u64 outCount = 0;
    c->outCount = 0;
    c->winPos = 0;
    const u32 origSize = c->origSize;

    BitReservoir r;
    LoadReservoir(&r);
    while (outCount < origSize) {
        // The block's symbols, read in one go up to the end of the block, of the half or of the
        // member, whichever comes first; a block size of 0 means 65536 symbols.
        if (c->blockLeft == 0) {
            SaveReservoir(&r);
            ReadBlockHeader();
            LoadReservoir(&r);
            if (c->decodeStatus != DECODE_OK) {
                break;
            }
        }
        u32 symbolsLeft = c->blockLeft == 0 ? 65536u : c->blockLeft;
        const u64 memberRoom = origSize - outCount;
        i32 room = memberRoom < u64(halfRoom) ? static_cast<i32>(memberRoom) : halfRoom;
        const u16 runStart = winPos;
        do {
            const u16 symbol = TakeLiteralSymbol(&r);
            if (symbol < 256) {
                window[winPos++] = static_cast<u8>(symbol);
                --room;
            } else {
                const u16 length = static_cast<u16>(symbol - MATCH_LENGTH_BIAS);
                const u16 position = TakeMatchPosition(&r);
                CopyMatch(window, winPos, static_cast<u16>(winPos - position - 1), length);
                winPos = static_cast<u16>(winPos + length);
                room -= length;
            }
        } while (--symbolsLeft != 0 && room > 0);
        c->blockLeft = static_cast<u16>(symbolsLeft);
        // At most a half and one match: less than the ring, so the difference is the count.
        const u16 produced = static_cast<u16>(winPos - runStart);
        outCount += produced;
        halfRoom -= produced;
        // A failed read shows only here, once per run of symbols: the hot loop stays free of it.
        if (c->decodeStatus != DECODE_OK) {
            break;
        }
        if (halfRoom > 0) {
            continue;
        }
        c->winPos = winPos;
        c->outCount = outCount > UINT32_MAX ? UINT32_MAX : static_cast<u32>(outCount);
        SaveReservoir(&r);
        FlushHalf(flushStart, HALF_WINDOW);
        if (c->decodeStatus != DECODE_OK) {
            return;
        }
        flushStart = static_cast<u16>(flushStart + HALF_WINDOW);
        halfRoom += HALF_WINDOW;
        ReportProgress(c->outCount, origSize);
    }
    SaveReservoir(&r);
    c->winPos = winPos;
    c->outCount = outCount > UINT32_MAX ? UINT32_MAX : static_cast<u32>(outCount);

    const u16 pending = static_cast<u16>(HALF_WINDOW - halfRoom);
    if (pending != 0 && c->decodeStatus == DECODE_OK) {
        FlushHalf(flushStart, pending);
        if (c->decodeStatus == DECODE_OK) {
            ReportProgress(origSize, origSize);
        }
    }
}

void CopyStored(u32 size) {
    SfxContext* c = ctx;
    c->crc = 0;
    // Unsigned: a size of 2^31 or more is copied like any other, so the archive position always
    // ends behind the member's data (or the run ends with a read error).
    const u32 total = size;
    u32 remaining = size;
    while (remaining > 0) {
        const u16 chunk = remaining < HALF_WINDOW ? static_cast<u16>(remaining) : HALF_WINDOW;
        u16 done = 0;
        if (DosRead(c->archiveFile, c->window, chunk, &done) != 0 || done != chunk) {
            c->decodeStatus = DECODE_READ_FAILED;
            return;
        }
        EmitBlock(c->window, chunk, c->outFile);
        if (c->decodeStatus != DECODE_OK) {
            return;
        }
        remaining -= chunk;
        ReportProgress(total - remaining, total);
    }
}

DecodeStatus DecodeMemberData() {
    ctx->crc = 0;
    ctx->inPos = IN_BUF_EMPTY;
    ctx->decodeStatus = DECODE_OK;
    if (MemberMethodChar() == image_format::METHOD_STORED) {
        CopyStored(MemberUnpackedSize());
    } else {
        DecodeMember();
    }
    return ctx->decodeStatus;
}
