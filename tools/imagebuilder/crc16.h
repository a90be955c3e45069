// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final XOR): the check value of
// every member's decoded bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qbuild {

// Folds the bytes into crc and returns the new value; start a member with 0.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

} // namespace qbuild
