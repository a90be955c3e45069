// Hand-built compressed streams for the decoder tests: a bit writer (most significant bit first)
// and a block writer that sends arbitrary code lengths field by field. The canonical codes are
// worked out here independently of the decoder, by sorting symbols by length and number.
#pragma once

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace decode_test {

class BitWriter {
  public:
    // Appends the low `bits` bits of value, most significant first.
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            PutBit((value >> i) & 1);
        }
    }
    void PutBit(uint32_t bit) {
        if (used_ == 0) {
            bytes_.push_back('\0');
        }
        if (bit) {
            bytes_.back() = static_cast<char>(bytes_.back() | (0x80 >> used_));
        }
        used_ = (used_ + 1) % 8;
        ++count_;
    }
    // The bytes so far, the last one padded with zero bits.
    const std::string& Bytes() const { return bytes_; }
    size_t BitCount() const { return count_; }

  private:
    std::string bytes_;
    int used_ = 0;
    size_t count_ = 0;
};

// A canonical code: code[s] of length[s] bits for every symbol with a nonzero length.
struct Code {
    std::vector<uint8_t> length;
    std::vector<uint32_t> code;
};

inline Code CanonicalCode(const std::vector<uint8_t>& lengths) {
    Code result{lengths, std::vector<uint32_t>(lengths.size(), 0)};
    std::vector<size_t> order(lengths.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return lengths[a] < lengths[b]; });
    uint32_t next = 0;
    uint8_t previous = 0;
    for (size_t s : order) {
        if (lengths[s] == 0) {
            continue;
        }
        if (previous != 0) {
            next = (next + 1) << (lengths[s] - previous);
        }
        result.code[s] = next;
        previous = lengths[s];
    }
    return result;
}

inline void PutSymbol(BitWriter& out, const Code& code, size_t symbol) {
    out.Put(code.code[symbol], code.length[symbol]);
}

// A small-code length as sent: 3 bits, and for 7 or more as many 1 bits as it exceeds 6 less
// one, then a 0.
inline void PutSmallLength(BitWriter& out, uint8_t length) {
    if (length < 7) {
        out.Put(length, 3);
        return;
    }
    out.Put(7, 3);
    for (int i = 7; i < length; ++i) {
        out.PutBit(1);
    }
    out.PutBit(0);
}

// A complete code-length code over all 19 symbols: 13 of length 4 and 6 of length 5.
inline std::vector<uint8_t> FullCodeLengthLengths() {
    std::vector<uint8_t> lengths(19, 4);
    for (size_t s = 13; s < 19; ++s) {
        lengths[s] = 5;
    }
    return lengths;
}

// Writes one block: its size, the code-length code (all 19 lengths sent, zero run 0), the 510
// literal/length lengths one code-length symbol each, and the position lengths.
class BlockWriter {
  public:
    BlockWriter(BitWriter& out, uint16_t np, int pbit) : out_(out), np_(np), pbit_(pbit) {}

    void Header(uint16_t blockSize, const std::vector<uint8_t>& litLengths,
                const std::vector<uint8_t>& posLengths) {
        out_.Put(blockSize, 16); // block size
        const std::vector<uint8_t> clen = FullCodeLengthLengths();
        out_.Put(19, 5); // code-length count
        for (size_t i = 0; i < clen.size(); ++i) {
            PutSmallLength(out_, clen[i]);
            if (i == 2) {
                out_.Put(0, 2); // zero run after the third length: none
            }
        }
        const Code clenCode = CanonicalCode(clen);
        out_.Put(510, 9); // literal/length count
        for (uint8_t length : litLengths) {
            PutSymbol(out_, clenCode, length == 0 ? 0 : length + 2u);
        }
        out_.Put(np_, pbit_); // position count
        for (uint8_t length : posLengths) {
            PutSmallLength(out_, length);
        }
        lit_ = CanonicalCode(litLengths);
        pos_ = CanonicalCode(posLengths);
    }
    void Literal(uint8_t byte) { PutSymbol(out_, lit_, byte); }
    // A match of 3 to 256 bytes whose source is position + 1 bytes back.
    void Match(uint16_t length, uint16_t position) {
        PutSymbol(out_, lit_, length + 253u);
        if (position == 0) {
            PutSymbol(out_, pos_, 0);
            return;
        }
        int d = 0;
        while ((position >> d) > 1) {
            ++d;
        }
        if (static_cast<size_t>(d + 1) >= pos_.length.size()) {
            throw std::invalid_argument("position out of reach of this method");
        }
        PutSymbol(out_, pos_, d + 1); // symbol d + 1: 2^d plus d extra bits
        out_.Put(position - (1u << d), d);
    }

  private:
    BitWriter& out_;
    uint16_t np_;
    int pbit_;
    Code lit_;
    Code pos_;
};

// Literal/length lengths under which every byte and every match length occurs: symbols 0 and 1
// of 8 bits, the other 508 of 9 bits (2 x 2^8 + 508 x 2^7 = 65536).
inline std::vector<uint8_t> AllSymbolsLengths() {
    std::vector<uint8_t> lengths(510, 9);
    lengths[0] = lengths[1] = 8;
    return lengths;
}

// Position lengths under which every position symbol occurs: for 14 symbols 2 of 3 bits and 12
// of 4 bits, for 17 symbols 15 of 4 bits and 2 of 5 bits.
inline std::vector<uint8_t> AllPositionsLengths(uint16_t np) {
    if (np == 14) {
        std::vector<uint8_t> lengths(14, 4);
        lengths[0] = lengths[1] = 3;
        return lengths;
    }
    std::vector<uint8_t> lengths(17, 4);
    lengths[15] = lengths[16] = 5;
    return lengths;
}

} // namespace decode_test
