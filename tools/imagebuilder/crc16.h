// CRC-16/ARC (reflected polynomial 0xA001, initial value 0, no final XOR): the check value of
// every member's decoded bytes. Kept apart from the runtime's CRC on purpose: the builder is an
// independent implementation of the format, so an image it writes checks the runtime's reading
// rather than agreeing with it by construction. (Layout facts, which are data, come from
// image_format.h.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace qbuild {

// Folds the bytes into crc and returns the new value; start a member with 0.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

} // namespace qbuild
