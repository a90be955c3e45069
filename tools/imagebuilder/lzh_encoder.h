// The LZH encoder: LZ77 over a window of up to 64 KiB with a cost-based parse, sent as blocks of
// static Huffman codes in exactly the form the decoder reads (block size, code-length code,
// literal/length code, position code, symbols).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "bit_writer.h"

namespace qbuild {

enum class Method { LH5, LH6, LH7 };

struct MethodParams {
    char character;           // the method character of the header: '5', '6', '7'
    uint32_t maxDistance;     // how far back a match may reach
    unsigned positionSymbols; // position code symbols that can occur
    unsigned countBits;       // width of the position code's length count (pbit)
};

MethodParams ParamsOf(Method method);

struct EncoderTuning {
    unsigned chainDepth = 256; // candidates tried per position
    unsigned goodLength = 8;   // a match this long cuts the rest of the search to a quarter
    unsigned niceLength = 192; // a match this long is taken without further search
    unsigned parsePasses = 2;  // cost-based passes over each parse window
    // Passes over a chunk's first window: it starts from a rough greedy count, while every later
    // window starts from the statistics its predecessor ended with.
    unsigned firstWindowPasses = 2;
};

// The tuning a method is encoded with. -lh5-'s small window leaves time for more search and
// more passes within the builder's time targets; -lh6- and -lh7- search less deeply.
EncoderTuning TuningFor(Method method);

// A member is encoded in chunks of this many input bytes, each on its own (so chunks can be
// encoded in parallel) but with its match finder primed with the bytes before it, so matches
// reach across chunk boundaries as they would in one piece. The chunk size is fixed: the packed
// bytes never depend on how many threads made them.
constexpr uint64_t CHUNK_BYTES = uint64_t{1} << 19;

// Chunk `index` of a member of `size` bytes: it encodes [begin, end) and reads [readFrom,
// readTo), the window before it and the bytes a match at its end may run into.
struct ChunkRange {
    uint64_t readFrom;
    uint64_t begin;
    uint64_t end;
    uint64_t readTo;
};
ChunkRange ChunkOf(uint64_t size, uint64_t index, Method method);
uint64_t ChunkCount(uint64_t size);

// Encodes data[begin, end) (data being the chunk's read range) as whole blocks; the last byte
// is padded with zero bits, `bits` says how many are real. The blocks of consecutive chunks
// joined bit by bit (BitWriter::Append) are the member's packed data.
PackedBits EncodeChunk(std::span<const uint8_t> data, size_t begin, size_t end, Method method,
                       const EncoderTuning& tuning);
PackedBits EncodeChunk(std::span<const uint8_t> data, size_t begin, size_t end, Method method);

// The packed data of one member, chunk by chunk on this thread. Empty input gives empty output.
std::vector<uint8_t> EncodeLzh(std::span<const uint8_t> data, Method method,
                               const EncoderTuning& tuning);
std::vector<uint8_t> EncodeLzh(std::span<const uint8_t> data, Method method);

} // namespace qbuild
