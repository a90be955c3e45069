// What the whole-run target lets through. A compressed member may claim any unpacked size and the
// decoder produces it from no input at all (zero bits repeat the last code); that costs time in
// proportion to the claim and is no fault, but it would stall the fuzzer. So an image is skipped
// when any byte run that could be read as a compressed or directory header, wherever it stands
// (a damaged member can make the pass read its next header from inside data), claims more than
// the budget in all.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

constexpr uint64_t UNPACKED_BUDGET = 4u << 20;

inline bool ClaimsTooMuch(const uint8_t* data, size_t size) {
    uint64_t claimed = 0;
    // A header's method stands at offsets 2 to 6 and its unpacked size at 11 to 14.
    for (size_t at = 0; at + 15 <= size; ++at) {
        const uint8_t* m = data + at + 2;
        if (m[0] != '-' || m[1] != 'l' || m[2] != 'h' || m[4] != '-') {
            continue;
        }
        if (m[3] != '4' && m[3] != '5' && m[3] != '6' && m[3] != '7' && m[3] != 'd') {
            continue;
        }
        const uint8_t* u = data + at + 11;
        claimed +=
            uint64_t{u[0]} | uint64_t{u[1]} << 8 | uint64_t{u[2]} << 16 | uint64_t{u[3]} << 24;
        if (claimed > UNPACKED_BUDGET) {
            return true;
        }
    }
    return false;
}

} // namespace fuzzing
