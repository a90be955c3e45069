// The LZH encoder: LZ77 over a window of up to 64 KiB with a cost-based parse, sent as blocks of
// static Huffman codes in exactly the form the decoder reads (block size, code-length code,
// literal/length code, position code, symbols).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qbuild {

enum class Method { Lh5, Lh6, Lh7 };

struct MethodParams {
    char character;            // the method character of the header: '5', '6', '7'
    uint32_t max_distance;     // how far back a match may reach
    unsigned position_symbols; // position code symbols that can occur
    unsigned count_bits;       // width of the position code's length count (pbit)
};

MethodParams ParamsOf(Method method);

struct EncoderTuning {
    unsigned chain_depth = 256; // candidates tried per position
    unsigned nice_length = 192; // a match this long is taken without further search
    unsigned parse_passes = 2;  // cost-based passes after the first statistics pass
};

// Called now and then with the number of input bytes parsed so far.
using Progress = std::function<void(uint64_t done)>;

// The packed data of one member. Empty input gives empty output.
std::vector<uint8_t> EncodeLzh(std::span<const uint8_t> data, Method method,
                               const EncoderTuning& tuning = {}, const Progress& progress = {});

} // namespace qbuild
