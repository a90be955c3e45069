#include "decode/decode_table.h"

#include <algorithm>
#include <cstring>

// Slots of the length count: a power of two above the longest code length.
constexpr u16 COUNT_SLOTS = 32;

// Lengths that cannot form a code end the member: the data is damaged, and nothing decoded from
// it could be trusted. The table is cleared to symbol 0 (a leaf of every code), so that the
// decoder stays inside its tables until it sees the status.
static void BadTable(u16* table, u16 tablebits) {
    ctx->decodeStatus = DECODE_BAD_TABLE;
    std::fill_n(table, 1u << tablebits, u16{0});
}

// Symbols are taken eight at a time where all eight are absent (length 0): a small member's code
// uses few of the 510 literal/length symbols, and most of the list is zero.
static bool EightAbsent(const u8* lengths, u16 s, u16 nchar) {
    if (nchar - s < 8) {
        return false;
    }
    u64 word;
    std::memcpy(&word, lengths + s, sizeof word);
    return word == 0;
}

// The end of the group of up to eight symbols that starts at s.
static u16 GroupEnd(u16 s, u16 nchar) {
    return nchar - s < 8 ? nchar : static_cast<u16>(s + 8);
}

// Enters symbol s with its code length: a run of table entries for a short code, a path of tree
// nodes below its table entry for a long one. first and share are per length, in table units up
// to tablebits; first moves on to the next code of that length.
static void PlaceCode(u16 s, u16 length, u16 tablebits, u16 jut, u16* first, const u16* share,
                      u16* nextNode, u16* table) {
    if (length == 0) {
        return;
    }
    const u16 next = static_cast<u16>(first[length] + share[length]);
    if (length <= tablebits) {
        std::fill_n(table + first[length], share[length], s);
    } else {
        u16 code = first[length];
        u16* slot = &table[code >> jut];
        code = static_cast<u16>(code << tablebits);
        for (u16 step = tablebits; step < length; ++step) {
            if (*slot == 0) {
                // A complete code needs at most nchar - 1 nodes, so this cannot run out; the
                // test keeps every write inside left and right regardless.
                if (*nextNode >= TREE_NODES) {
                    ctx->decodeStatus = DECODE_BAD_TABLE;
                    return;
                }
                ctx->left[*nextNode] = 0;
                ctx->right[*nextNode] = 0;
                *slot = (*nextNode)++;
            }
            const u16 node = *slot;
            slot = (code & 0x8000) ? &ctx->right[node] : &ctx->left[node];
            code = static_cast<u16>(code << 1);
        }
        *slot = s;
    }
    first[length] = next;
}

void BuildDecodeTable(u16 nchar, const u8* lengths, u16 tablebits, u16* table) {
    // weight and start are indexed by code length 1..16; entry 0 is unused, entry 17 keeps
    // start[tablebits + 1] defined for every table width. count is indexed by the length's low
    // five bits, so that the loop needs no test per symbol; a length above 16 is refused after
    // it, before any count is used.
    u32 count[COUNT_SLOTS] = {};
    u32 weight[MAX_CODE_LENGTH + 2] = {};
    u32 start[MAX_CODE_LENGTH + 2] = {};

    for (u16 length = 1; length <= MAX_CODE_LENGTH; ++length) {
        weight[length] = u32{1} << (MAX_CODE_LENGTH - length);
    }
    u8 longest = 0;
    for (u16 s = 0; s < nchar;) {
        if (EightAbsent(lengths, s, nchar)) {
            s = static_cast<u16>(s + 8);
            continue;
        }
        for (const u16 end = GroupEnd(s, nchar); s < end; ++s) {
            const u8 length = lengths[s];
            longest = length > longest ? length : longest;
            ++count[length & (COUNT_SLOTS - 1)];
        }
    }
    // A damaged small-code header can send lengths up to 20; they have no place in the 16-bit
    // code space, so the list is as unfit as one that does not fill it.
    if (longest > MAX_CODE_LENGTH) {
        BadTable(table, tablebits);
        return;
    }

    // The codes must fill the 16-bit code space exactly; an empty list changes nothing.
    u32 total = 0;
    for (u16 length = 1; length <= MAX_CODE_LENGTH; ++length) {
        start[length] = total;
        total += count[length] * weight[length];
    }
    start[MAX_CODE_LENGTH + 1] = total;
    if (total == 0) {
        return;
    }
    if (total != 65536) {
        BadTable(table, tablebits);
        return;
    }

    // From here on the start values are 16-bit; the 65536 behind the longest codes reads as 0.
    u16 first[MAX_CODE_LENGTH + 2];
    u16 share[MAX_CODE_LENGTH + 2];
    for (u16 length = 1; length <= MAX_CODE_LENGTH + 1; ++length) {
        first[length] = static_cast<u16>(start[length]);
        share[length] = static_cast<u16>(weight[length]);
    }

    // Codes up to tablebits long become runs of table entries.
    const u16 jut = static_cast<u16>(16 - tablebits);
    for (u16 length = 1; length <= tablebits; ++length) {
        first[length] = static_cast<u16>(first[length] >> jut);
        share[length] = static_cast<u16>(share[length] >> jut);
    }

    // Entries from the end of the short codes on are the roots of the long codes' subtrees.
    // Taken from the 32-bit start, so that a table without any short code is cleared too.
    const u16 tableSize = static_cast<u16>(1u << tablebits);
    const u32 shortEntries = start[tablebits + 1] >> jut;
    if (shortEntries < tableSize) {
        std::fill(table + shortEntries, table + tableSize, u16{0});
    }

    // Node numbers start above the symbols, so 0 can mean "empty slot".
    u16 nextNode = nchar;
    for (u16 s = 0; s < nchar;) {
        if (EightAbsent(lengths, s, nchar)) {
            s = static_cast<u16>(s + 8);
            continue;
        }
        for (const u16 end = GroupEnd(s, nchar); s < end; ++s) {
            PlaceCode(s, lengths[s], tablebits, jut, first, share, &nextNode, table);
        }
    }
    if (ctx->decodeStatus == DECODE_BAD_TABLE) {
        BadTable(table, tablebits);
    }
}
