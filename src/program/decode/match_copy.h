// The match copy of the window loop.
#pragma once

#include <cstring>

#include "base/context.h"

// Moves of 2, 4 and 8 bytes that read all their bytes before writing any.
template <typename Word>
inline Word Load(const u8* src) {
    Word word;
    std::memcpy(&word, src, sizeof word);
    return word;
}
template <typename Word>
inline void Store(u8* dst, Word word) {
    std::memcpy(dst, &word, sizeof word);
}

// A match copied in chunks of eight bytes, the last chunk ending at the match's end (it may
// cover bytes the chunk before it wrote already). Gives the plain byte loop's result when the
// source is at least eight bytes behind the destination (every chunk, the last one too, reads
// only bytes that hold their final values) or does not overlap the destination at all.
inline void CopyChunked(u8* dst, const u8* src, u16 length) {
    if (length <= 8) {
        // Lengths 3 to 8 as two moves that overlap in the middle, both read before written.
        if (length >= 4) {
            const u32 head = Load<u32>(src);
            const u32 tail = Load<u32>(src + length - 4);
            Store(dst, head);
            Store(dst + length - 4, tail);
        } else {
            const u16 head = Load<u16>(src);
            const u8 last = src[length - 1];
            Store(dst, head);
            dst[length - 1] = last;
        }
        return;
    }
    u16 k = 0;
    do {
        Store(dst + k, Load<u64>(src + k));
        k = static_cast<u16>(k + 8);
    } while (length - k > 8);
    Store(dst + length - 8, Load<u64>(src + length - 8));
}

// Copies a match of length bytes (3 to 256) from source to winPos with the result of the plain
// byte loop: each byte is read after the ones before it were written, so a source that overlaps
// the bytes being written repeats them. Faster forms are used where they give the same bytes.
inline void CopyMatch(u8* window, u16 winPos, u16 source, u16 length) {
    const bool wraps = winPos + u32{length} > WINDOW_SIZE || source + u32{length} > WINDOW_SIZE;
    if (!wraps) {
        u8* dst = window + winPos;
        const u8* src = window + source;
        const bool behind = source < winPos;
        const u32 gap = behind ? winPos - source : source - winPos;
        if (length <= 16 && gap >= length && winPos <= WINDOW_SIZE - 32 &&
            source <= WINDOW_SIZE - 16) {
            // A short match whose source does not overlap it: sixteen bytes are moved, then the
            // sixteen behind the match are put back as they were, all read before any write.
            const u64 head = Load<u64>(src);
            const u64 rest = Load<u64>(src + 8);
            const u64 after = Load<u64>(dst + length);
            const u64 afterRest = Load<u64>(dst + length + 8);
            Store(dst, head);
            Store(dst + 8, rest);
            Store(dst + length, after);
            Store(dst + length + 8, afterRest);
            return;
        }
        if (behind ? gap >= 8 : gap >= length) {
            CopyChunked(dst, src, length);
            return;
        }
        if (behind && gap == 1) {
            std::memset(dst, *src, length); // a run of the last byte
            return;
        }
    }
    for (u16 k = 0; k < length; ++k) {
        window[winPos++] = window[source++];
    }
}
