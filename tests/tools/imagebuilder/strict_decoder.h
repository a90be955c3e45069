// A second decoder for the builder's output, as strict as the runtime's reading rules and
// stricter where the runtime would merely be lenient: every code must fill its code space
// (or be a single-symbol code), no length above 16, no count beyond its code, no match
// reaching before the member's first byte or beyond the method's reach, exactly `size` bytes
// out, the last block used up, and no packed byte left over. Any breach throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace build_tests {

struct DecodeStats {
    size_t blocks = 0;
    size_t singleSymbolCodes = 0; // codes sent as a zero count and one symbol
    uint32_t farthest = 0;        // largest match distance met
};

std::vector<uint8_t> StrictDecode(const std::vector<uint8_t>& packed, char method, size_t size,
                                  DecodeStats* stats = nullptr);

} // namespace build_tests
