// Writes a bit stream most significant bit first, the order in which the decoder's look-ahead
// takes it. A writer without a sink only counts, which is how block costs are measured.
#pragma once

#include <cstdint>
#include <vector>

namespace qbuild {

// A finished piece of bit stream: whole bytes, the last one padded with zero bits.
struct PackedBits {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0; // the real bits, at most 8 * bytes.size()
};

class BitWriter {
  public:
    // Appends whole bytes to out; nullptr counts bits only.
    explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

    // Writes the low `width` bits of value (width 0 to 32), first bit most significant.
    void Put(uint32_t value, unsigned width) {
        bits_ += width;
        if (out_ == nullptr || width == 0) {
            return;
        }
        acc_ = (acc_ << width) | (value & ((uint64_t{1} << width) - 1));
        pending_ += width;
        while (pending_ >= 8) {
            pending_ -= 8;
            out_->push_back(static_cast<uint8_t>(acc_ >> pending_));
        }
        acc_ &= (uint64_t{1} << pending_) - 1;
    }

    // Appends a piece written by another writer, bit-exactly behind what is here.
    void Append(const PackedBits& piece) {
        const size_t whole = static_cast<size_t>(piece.bits / 8);
        if (pending_ == 0 && out_ != nullptr) {
            out_->insert(out_->end(), piece.bytes.begin(), piece.bytes.begin() + whole);
            bits_ += uint64_t{whole} * 8;
        } else {
            for (size_t i = 0; i < whole; ++i) {
                Put(piece.bytes[i], 8);
            }
        }
        const unsigned rest = static_cast<unsigned>(piece.bits % 8);
        if (rest != 0) {
            Put(piece.bytes[whole] >> (8 - rest), rest);
        }
    }

    // Pads the last byte with zero bits.
    void Flush() {
        if (out_ != nullptr && pending_ > 0) {
            out_->push_back(static_cast<uint8_t>(acc_ << (8 - pending_)));
            acc_ = 0;
            pending_ = 0;
        }
    }

    uint64_t Bits() const { return bits_; }

  private:
    std::vector<uint8_t>* out_;
    uint64_t acc_ = 0;
    unsigned pending_ = 0; // bits in acc_ not yet written, always below 8 between calls
    uint64_t bits_ = 0;
};

} // namespace qbuild
