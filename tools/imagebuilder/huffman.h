// Length-limited canonical Huffman codes in the form the decoder builds them: codes handed out
// by increasing length and, within a length, by increasing symbol, counting up from all zeros.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qbuild {

// Optimal code lengths of at most maxLength bits for the given symbol frequencies. Symbols of
// frequency 0 get length 0. With fewer than two symbols in use every length is 0: such a code
// is sent in its single-symbol form, which costs no bits per symbol. Otherwise the lengths fill
// the code space exactly (the decoder rejects incomplete codes).
std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> freq, unsigned maxLength);

// The canonical code of each symbol (right-aligned, `lengths[s]` bits wide; 0 for length 0).
std::vector<uint16_t> CanonicalCodes(std::span<const uint8_t> lengths);

} // namespace qbuild
