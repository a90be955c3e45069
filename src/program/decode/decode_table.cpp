#include "decode/decode_table.h"

#include "base/errors.h"

// Lengths that cannot form a code end the run: the data is damaged, and nothing decoded from it
// could be trusted.
[[noreturn]] static void BadTable() {
    ReportError(MSG_BAD_TABLE, ctx->archivePath);
    AbortExtraction(1);
}

void BuildDecodeTable(u16 nchar, const u8* lengths, u16 tablebits, u16* table) {
    // Indexed by code length 1..16; entry 0 is unused, entry 17 keeps start[tablebits + 1]
    // defined for every table width.
    u32 count[MAX_CODE_LENGTH + 2] = {};
    u32 weight[MAX_CODE_LENGTH + 2] = {};
    u32 start[MAX_CODE_LENGTH + 2] = {};

    for (u16 length = 1; length <= MAX_CODE_LENGTH; ++length) {
        weight[length] = u32{1} << (MAX_CODE_LENGTH - length);
    }
    for (u16 s = 0; s < nchar; ++s) {
        // A damaged small-code header can send lengths up to 20; they have no place in the
        // 16-bit code space, so the list is as unfit as one that does not fill it.
        if (lengths[s] > MAX_CODE_LENGTH) {
            BadTable();
        }
        ++count[lengths[s]];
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
        BadTable();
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
    for (u32 i = shortEntries; i < tableSize; ++i) {
        table[i] = 0;
    }

    // Node numbers start above the symbols, so 0 can mean "empty slot".
    u16 nextNode = nchar;
    for (u16 s = 0; s < nchar; ++s) {
        const u16 length = lengths[s];
        if (length == 0) {
            continue;
        }
        const u16 next = static_cast<u16>(first[length] + share[length]);
        if (length <= tablebits) {
            for (u16 i = first[length]; i < next; ++i) {
                table[i] = s;
            }
        } else {
            u16 code = first[length];
            u16* slot = &table[code >> jut];
            code = static_cast<u16>(code << tablebits);
            for (u16 step = tablebits; step < length; ++step) {
                if (*slot == 0) {
                    // A complete code needs at most nchar - 1 nodes, so this cannot run out;
                    // the test keeps every write inside left and right regardless.
                    if (nextNode >= TREE_NODES) {
                        BadTable();
                    }
                    ctx->left[nextNode] = 0;
                    ctx->right[nextNode] = 0;
                    *slot = nextNode++;
                }
                const u16 node = *slot;
                slot = (code & 0x8000) ? &ctx->right[node] : &ctx->left[node];
                code = static_cast<u16>(code << 1);
            }
            *slot = s;
        }
        first[length] = next;
    }
}
