/*
 * Unpacks one LZH member and throws at the first rule its packed bytes break. StrictDecode works
 * block by block: it reads a symbol count, then the code-length code, the literal/length code that
 * is itself written with it, and the position code, and then turns symbols into literals and
 * copies until the member's size is reached. A single Bits reader is passed by reference through
 * all of this, so reads must keep exactly this order; one bit too many or too few shifts
 * everything after it.
 */
#include "strict_decoder.h"

#include <stdexcept>

namespace build_tests {
namespace {

// Reads bits from the highest of each byte down: from 0xA0, Take(3) gives 5. It keeps a reference,
// so the bytes must outlive the reader.
class Bits {
  public:
    explicit Bits(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // Bits past the end read as 0, as in the runtime; Used() tells how far the stream went.
    uint32_t Take(unsigned n) {
        uint32_t v = 0;
        for (unsigned i = 0; i < n; ++i, ++pos_) {
            const size_t byte = pos_ / 8;
            const unsigned bit = byte < bytes_.size() ? (bytes_[byte] >> (7 - pos_ % 8)) & 1 : 0;
            v = (v << 1) | bit;
        }
        return v;
    }
    uint32_t Peek16() const {
        // Reading from a copy leaves this reader's position where it was.
        Bits copy = *this;
        return copy.Take(16);
    }
    void Skip(unsigned n) { pos_ += n; }
    size_t Used() const { return pos_; }

  private:
    const std::vector<uint8_t>& bytes_;
    size_t pos_ = 0;
};

[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

// A canonical code decoded through a 16-bit table; a single-symbol code takes no bits.
class Code {
  public:
    // Sets the one symbol that Decode then returns without consuming bits. A table from an earlier
    // block may remain, but single_ takes precedence until Build resets it.
    void Single(unsigned symbol, unsigned count, const char* what) {
        if (symbol >= count) {
            Fail(std::string(what) + ": single symbol outside the code");
        }
        single_ = static_cast<int>(symbol);
    }

    void Build(const std::vector<uint8_t>& lengths, const char* what) {
        single_ = -1;
        uint32_t total = 0;
        for (uint8_t len : lengths) {
            if (len > 16) {
                Fail(std::string(what) + ": code length above 16");
            }
            if (len != 0) {
                // A code of length len covers 2^(16 - len) of the 65536 table entries. Lengths 1,
                // 2, 2 give 32768 + 16384 + 16384, exactly full. Checking the sum before the fill
                // also keeps next + k inside the table.
                total += 1u << (16 - len);
            }
        }
        if (total != 65536) {
            Fail(std::string(what) + ": code does not fill its code space");
        }
        table_.assign(65536, {0, 0});
        uint32_t next = 0;
        // Codes are handed out by length, then by symbol number. Lengths {2, 1, 2} give symbol 1
        // the code 0, symbol 0 the code 10 and symbol 2 the code 11.
        for (unsigned len = 1; len <= 16; ++len) {
            for (size_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] == len) {
                    for (uint32_t k = 0; k < (1u << (16 - len)); ++k) {
                        table_[next + k] = {static_cast<uint16_t>(s), static_cast<uint8_t>(len)};
                    }
                    next += 1u << (16 - len);
                }
            }
        }
    }

    unsigned Decode(Bits& bits) const {
        if (single_ >= 0) {
            return static_cast<unsigned>(single_);
        }
        // The next 16 bits pick the entry, but only the code's own length is consumed. Build or
        // Single must have run before, or there is no table to look in.
        const Entry e = table_[bits.Peek16()];
        bits.Skip(e.length);
        return e.symbol;
    }

  private:
    struct Entry {
        uint16_t symbol;
        uint8_t length;
    };
    int single_ = -1;
    std::vector<Entry> table_;
};

// Reads the code-length code or the position code: a count of `width` bits, then that many
// lengths. Lengths not sent stay 0. The index is at least 1 when compared with zeroRunAt, so -1
// turns the zero run off.
void ReadSmall(Bits& bits, Code& code, unsigned nn, unsigned width, int zeroRunAt, const char* what,
               DecodeStats& stats) {
    const unsigned n = bits.Take(width);
    if (n == 0) {
        code.Single(bits.Take(width), nn, what);
        ++stats.singleSymbolCodes;
        return;
    }
    if (n > nn) {
        Fail(std::string(what) + ": count beyond the code");
    }
    std::vector<uint8_t> lengths(nn, 0);
    for (unsigned i = 0; i < n;) {
        unsigned v = bits.Take(3);
        // Lengths up to 6 fit the three bits; from 7 on, each following 1 bit adds one and a 0 bit
        // ends it. 111 110 is 7 + 2 = 9.
        if (v == 7) {
            while (bits.Take(1) == 1) {
                if (++v > 16) {
                    Fail(std::string(what) + ": length above 16");
                }
            }
        }
        lengths[i++] = static_cast<uint8_t>(v);
        // Once, after the third length, two bits tell how many of the next lengths are 0 and left
        // out.
        if (static_cast<int>(i) == zeroRunAt) {
            const unsigned z = bits.Take(2);
            if (i + z > n) {
                Fail(std::string(what) + ": zero run beyond the count");
            }
            i += z;
        }
    }
    code.Build(lengths, what);
}

} // namespace

std::vector<uint8_t> StrictDecode(const std::vector<uint8_t>& packed, char method, size_t size,
                                  DecodeStats* statsOut) {
    const bool wide = method >= '6';
    // With 14 position symbols the largest is 13, giving a distance of at most 4096 + 4095 + 1 =
    // 8192, the reach of method 5. With 17 it is 65536, so for method 6 only the explicit reach
    // check below holds the limit of 32768.
    const unsigned np = wide ? 17 : 14;
    const unsigned pbit = wide ? 5 : 4;
    const uint32_t reach = method == '5' ? 8192 : method == '6' ? 32768 : 65536;
    DecodeStats stats;
    Bits bits(packed);
    std::vector<uint8_t> out;
    Code clen;
    Code litlen;
    Code position;
    uint32_t blockLeft = 0;
    // For size 0 the loop is skipped, and the final checks then accept only an empty packed
    // stream.
    while (out.size() < size) {
        if (blockLeft == 0) {
            blockLeft = bits.Take(16);
            if (blockLeft == 0) {
                Fail("block size 0");
            }
            ++stats.blocks;
            ReadSmall(bits, clen, 19, 5, 3, "code-length code", stats);
            const unsigned n = bits.Take(9);
            if (n == 0) {
                litlen.Single(bits.Take(9), 510, "literal/length code");
                ++stats.singleSymbolCodes;
            } else {
                if (n > 510) {
                    Fail("literal/length count beyond 510");
                }
                std::vector<uint8_t> lengths(510, 0);
                for (unsigned i = 0; i < n;) {
                    const unsigned c = clen.Decode(bits);
                    // Symbol 0 is one zero length, 1 a run of 3 to 18 and 2 a run of 20 to 531.
                    // Higher symbols are a length plus 2, so 7 means length 5, and run 0 marks
                    // that case.
                    const unsigned run = c == 0   ? 1
                                         : c == 1 ? bits.Take(4) + 3
                                         : c == 2 ? bits.Take(9) + 20
                                                  : 0;
                    if (run == 0) {
                        lengths[i++] = static_cast<uint8_t>(c - 2);
                    } else if (i + run > n) {
                        Fail("zero run beyond the literal/length count");
                    } else {
                        i += run;
                    }
                }
                litlen.Build(lengths, "literal/length code");
            }
            ReadSmall(bits, position, np, pbit, -1, "position code", stats);
        }
        --blockLeft;
        const unsigned c = litlen.Decode(bits);
        if (c < 256) {
            out.push_back(static_cast<uint8_t>(c));
            continue;
        }
        // Symbols 256 to 509 stand for match lengths 3 to 256.
        const unsigned length = c - 253;
        const unsigned d = position.Decode(bits);
        // The position symbol is the bit count of p, whose leading 1 is not sent: d = 5 gives 16
        // plus four more bits, so p is 16 to 31.
        const uint32_t p = d == 0 ? 0 : (1u << (d - 1)) + bits.Take(d - 1);
        const uint32_t distance = p + 1;
        if (distance > out.size()) {
            Fail("match reaches before the member's first byte");
        }
        if (distance > reach) {
            Fail("match beyond the method's reach");
        }
        if (out.size() + length > size) {
            Fail("match runs past the member's size");
        }
        stats.farthest = std::max(stats.farthest, distance);
        // Copying byte by byte lets a match overlap its own output: distance 1 and length 5 repeat
        // the last byte five times.
        for (unsigned k = 0; k < length; ++k) {
            out.push_back(out[out.size() - distance]);
        }
    }
    if (blockLeft != 0) {
        Fail("the last block announces more symbols than the member needs");
    }
    // Bits are rounded up to whole bytes, so 17 used bits need 3. Reads past the end count as
    // used, so a truncated stream fails here too.
    if ((bits.Used() + 7) / 8 != packed.size()) {
        Fail("packed size does not end with the last symbol");
    }
    if (statsOut != nullptr) {
        *statsOut = stats;
    }
    return out;
}

} // namespace build_tests
