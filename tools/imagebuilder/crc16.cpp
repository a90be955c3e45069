/*
 * Computes the CRC one byte at a time from a 256-entry table built at compile time.
 */
#include "crc16.h"

#include <array>

namespace qbuild {
namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            // Bits leave at the low end: 0x80 shifts down to 1 in seven steps, and the eighth
            // gives 0xA001, the value asserted for entry 128.
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : static_cast<uint16_t>(c >> 1);
        }
        table[i] = c;
    }
    return table;
}

constexpr std::array<uint16_t, 256> TABLE = MakeTable();
static_assert(TABLE[1] == 0xC0C1 && TABLE[128] == 0xA001 && TABLE[255] == 0x4040);

} // namespace

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
    for (uint8_t b : bytes) {
        crc = static_cast<uint16_t>(TABLE[(crc ^ b) & 0xFF] ^ (crc >> 8));
    }
    return crc;
}

} // namespace qbuild
