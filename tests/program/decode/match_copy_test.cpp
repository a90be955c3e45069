// The match copy against the plain byte loop it stands for, around the ends of the ring and for
// sources behind, ahead of and overlapping the destination.
#include "decode/match_copy.h"

#include <gtest/gtest.h>

#include <vector>

namespace decode_test {
namespace {

void ByteLoop(u8* window, u16 winPos, u16 source, u16 length) {
    for (u16 k = 0; k < length; ++k) {
        window[winPos++] = window[source++];
    }
}

TEST(MatchCopy, GivesTheByteLoopsResultEverywhere) {
    std::vector<u8> start(WINDOW_SIZE);
    for (u32 i = 0; i < WINDOW_SIZE; ++i) {
        start[i] = static_cast<u8>(i * 7 + (i >> 8) * 13);
    }
    std::vector<u16> positions; // the match position p: the source is winPos - p - 1
    for (u32 p = 0; p < 20; ++p) {
        positions.push_back(static_cast<u16>(p));
    }
    for (u32 p : {250u, 254u, 255u, 256u, 257u, 4000u, 32767u, 65270u, 65279u, 65280u, 65300u,
                  65527u, 65528u, 65529u, 65530u, 65533u, 65534u, 65535u}) {
        positions.push_back(static_cast<u16>(p));
    }
    const u16 lengths[] = {3, 4, 5, 7, 8, 9, 15, 16, 17, 100, 255, 256};
    const u16 writePositions[] = {0, 5, 300, 32760, 65279, 65280, 65530, 65535};
    std::vector<u8> expected;
    std::vector<u8> got;
    for (u16 winPos : writePositions) {
        for (u16 p : positions) {
            for (u16 length : lengths) {
                const u16 source = static_cast<u16>(winPos - p - 1);
                expected = start;
                got = start;
                ByteLoop(expected.data(), winPos, source, length);
                CopyMatch(got.data(), winPos, source, length);
                ASSERT_TRUE(got == expected)
                    << "winPos " << winPos << ", position " << p << ", length " << length;
            }
        }
    }
}

} // namespace
} // namespace decode_test
