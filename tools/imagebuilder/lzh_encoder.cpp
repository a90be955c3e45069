#include "lzh_encoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>

#include "bit_writer.h"
#include "huffman.h"
#include "image_format.h"
#include "match_finder.h"

namespace qbuild {
namespace {

constexpr unsigned LIT_LEN_SYMBOLS = image_format::LITLEN_SYMBOLS; // 256 literals, lengths 3..256
constexpr unsigned CODE_LENGTH_SYMBOLS = 19;
constexpr unsigned MAX_POSITION_SYMBOLS = 17;
constexpr unsigned MAX_CODE_LENGTH = 16;    // the decoder's tables know no longer codes
constexpr size_t MAX_BLOCK_SYMBOLS = 65535; // the 16-bit size field, never its 0 (= 65536) form
constexpr size_t MIN_SPLIT_SYMBOLS = 1024;  // smaller blocks rarely repay their header
constexpr uint32_t PARSE_WINDOW = 1u << 16; // input bytes parsed with one set of prices

struct Symbol {
    uint16_t code;     // literal byte, or 253 + match length
    uint16_t position; // matches only: distance back minus one
};

unsigned PositionSymbol(unsigned position) {
    return static_cast<unsigned>(std::bit_width(position));
}

// Extra bits behind position symbol d: d - 1 of them for d >= 2, none for 0 and 1.
unsigned ExtraBits(unsigned d) {
    return d > 1 ? d - 1 : 0;
}

struct Frequencies {
    std::array<uint32_t, LIT_LEN_SYMBOLS> lit{};
    std::array<uint32_t, MAX_POSITION_SYMBOLS> pos{};

    void Add(const Symbol& s) {
        ++lit[s.code];
        if (s.code >= 256) {
            ++pos[PositionSymbol(s.position)];
        }
    }
};

Frequencies Count(std::span<const Symbol> symbols) {
    Frequencies f;
    for (const Symbol& s : symbols) {
        f.Add(s);
    }
    return f;
}

// Prices are in sixteenths of a bit, so that information content can be told apart finely.
constexpr uint32_t PRICE_SCALE = 16;

// Price per symbol as the parser sees them, the extra bits of a position included.
struct Prices {
    std::array<uint32_t, LIT_LEN_SYMBOLS> lit{};
    std::array<uint32_t, MAX_POSITION_SYMBOLS> pos{};
};

// Prices of one code from its symbol counts. Exact prices are the code lengths these counts
// give, as a block would be written with them. The others are each symbol's information
// content, log2(total / count): it follows the counts smoothly where code lengths jump by whole
// bits, so passes between parses move towards cheaper parses by small steps instead of
// locking in the last pass's code (0.04% smaller at -lh5-, 0.16% at -lh7- on the corpus).
void PriceCode(std::span<const uint32_t> freq, std::span<uint32_t> price, bool exact) {
    uint64_t total = 0;
    for (uint32_t f : freq) {
        total += f;
    }
    // A symbol unseen so far would need a code somewhat longer than the rarest ones.
    const uint32_t unseen =
        std::min<uint32_t>(MAX_CODE_LENGTH, static_cast<uint32_t>(std::bit_width(total)) + 2);
    if (exact) {
        const std::vector<uint8_t> lengths = LimitedCodeLengths(freq, MAX_CODE_LENGTH);
        for (size_t s = 0; s < freq.size(); ++s) {
            price[s] = PRICE_SCALE * (lengths[s] != 0 ? lengths[s] : (freq[s] != 0 ? 1 : unseen));
        }
        return;
    }
    for (size_t s = 0; s < freq.size(); ++s) {
        const double bits = freq[s] == 0
                                ? unseen
                                : std::clamp(std::log2(static_cast<double>(total) / freq[s]), 1.0,
                                             static_cast<double>(MAX_CODE_LENGTH));
        price[s] = static_cast<uint32_t>(std::lround(bits * PRICE_SCALE));
    }
}

Prices PricesFrom(const Frequencies& f, unsigned positionSymbols, bool exact) {
    Prices p;
    PriceCode(f.lit, p.lit, exact);
    PriceCode(std::span(f.pos).first(positionSymbols), std::span(p.pos).first(positionSymbols),
              exact);
    for (unsigned d = 0; d < positionSymbols; ++d) {
        p.pos[d] += PRICE_SCALE * ExtraBits(d);
    }
    return p;
}

// The matches found for the positions of one parse window.
struct WindowMatches {
    std::vector<Match> all;
    std::vector<uint32_t> first; // matches of position i: all[first[i]] .. all[first[i + 1]]

    std::span<const Match> At(uint32_t i) const {
        return std::span(all).subspan(first[i], first[i + 1] - first[i]);
    }
};

// First pass: lazy matching (a match is put off by one byte when the next position has a
// longer one), only to gather the statistics that price the cost-based passes.
Frequencies LazyStatistics(std::span<const uint8_t> bytes, const WindowMatches& m) {
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    Frequencies f;
    auto longest = [&](uint32_t i) -> unsigned {
        const auto list = m.At(i);
        return list.empty() ? 0 : std::min<unsigned>(list.back().length, n - i);
    };
    uint32_t i = 0;
    while (i < n) {
        const unsigned len = longest(i);
        if (len >= MIN_MATCH && !(i + 1 < n && longest(i + 1) > len)) {
            f.Add({static_cast<uint16_t>(253 + len), m.At(i).back().position});
            i += len;
        } else {
            ++f.lit[bytes[i]];
            ++i;
        }
    }
    return f;
}

// Cheapest parse of bytes under the given prices (shortest path over positions); the matches of
// bytes[i] are m.At(first + i). Walked from the end: each position's cheapest way to the end is
// a minimum over its own choices, with one store per position.
std::vector<Symbol> CostParse(std::span<const uint8_t> bytes, const WindowMatches& m,
                              uint32_t first, const Prices& prices, unsigned niceLength) {
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    std::vector<uint32_t> rest(n + 1, 0); // cheapest cost from each position to the end
    std::vector<Symbol> choice(n);        // the first symbol of that cheapest way
    for (uint32_t i = n; i-- > 0;) {
        uint32_t best = prices.lit[bytes[i]] + rest[i + 1];
        Symbol pick{bytes[i], 0};
        unsigned shorter = MIN_MATCH - 1;
        for (const Match& match : m.At(first + i)) {
            const unsigned top = std::min<unsigned>(match.length, n - i);
            const uint32_t base = prices.pos[PositionSymbol(match.position)];
            // A long match is only tried whole: shorter cuts of it hardly ever pay.
            const unsigned from = top >= niceLength ? top : shorter + 1;
            uint32_t bestHere = UINT32_MAX;
            unsigned bestLen = 0;
            for (unsigned len = from; len <= top; ++len) {
                const uint32_t c = prices.lit[253 + len] + rest[i + len];
                if (c < bestHere) {
                    bestHere = c;
                    bestLen = len;
                }
            }
            if (bestLen != 0 && base + bestHere < best) {
                best = base + bestHere;
                pick = {static_cast<uint16_t>(253 + bestLen), match.position};
            }
            shorter = top;
            if (top == n - i) {
                break;
            }
        }
        rest[i] = best;
        choice[i] = pick;
    }
    std::vector<Symbol> out;
    for (uint32_t i = 0; i < n;) {
        const Symbol s = choice[i];
        out.push_back(s);
        i += s.code >= 256 ? s.code - 253u : 1u;
    }
    return out;
}

int SoleSymbol(std::span<const uint32_t> freq) {
    int sole = -1;
    for (size_t s = 0; s < freq.size(); ++s) {
        if (freq[s] != 0) {
            if (sole >= 0) {
                return -2;
            }
            sole = static_cast<int>(s);
        }
    }
    return sole;
}

// A block whose every symbol costs no bits: one literal/length symbol in all, and for a match
// one position symbol without extra bits.
bool TakesNoBits(std::span<const Symbol> block) {
    const Frequencies f = Count(block);
    if (SoleSymbol(f.lit) < 0) {
        return false;
    }
    const int pos = SoleSymbol(f.pos);
    return pos == -1 || (pos >= 0 && ExtraBits(static_cast<unsigned>(pos)) == 0);
}

// Estimated cost of a block in bits: the entropy of its symbols plus a rough header size.
double EstimateBits(std::span<const Symbol> symbols) {
    const Frequencies f = Count(symbols);
    double bits = 16 + 40;
    auto codeBits = [&bits](std::span<const uint32_t> freq, double headerPerSymbol) {
        uint64_t total = 0;
        for (uint32_t x : freq) {
            total += x;
        }
        for (uint32_t x : freq) {
            if (x != 0) {
                bits += x * std::log2(static_cast<double>(total) / x) + headerPerSymbol;
            }
        }
    };
    codeBits(f.lit, 4.0);
    codeBits(f.pos, 3.0);
    for (unsigned d = 2; d < MAX_POSITION_SYMBOLS; ++d) {
        bits += static_cast<double>(f.pos[d]) * ExtraBits(d);
    }
    return bits;
}

// Halves a run of symbols at whichever quarter point saves the most, for as long as two blocks
// cost less than one.
void SplitBlocks(std::span<const Symbol> symbols, std::vector<std::span<const Symbol>>& blocks) {
    const size_t n = symbols.size();
    if (n >= 2 * MIN_SPLIT_SYMBOLS) {
        double best = EstimateBits(symbols);
        size_t bestMid = 0;
        for (size_t quarter = 1; quarter <= 3; ++quarter) {
            const size_t mid = n * quarter / 4;
            const double c = EstimateBits(symbols.first(mid)) + EstimateBits(symbols.subspan(mid));
            if (c < best) {
                best = c;
                bestMid = mid;
            }
        }
        if (bestMid != 0) {
            SplitBlocks(symbols.first(bestMid), blocks);
            SplitBlocks(symbols.subspan(bestMid), blocks);
            return;
        }
    }
    blocks.push_back(symbols);
}

// Parses data[begin, end): the positions before begin only prime the match finder, the bytes
// behind end only let matches near the end run their full length into them (the parse cuts
// them at end).
std::vector<Symbol> Parse(std::span<const uint8_t> data, size_t begin, size_t end,
                          const MethodParams& params, const EncoderTuning& tuning) {
    std::vector<Symbol> out;
    MatchFinder finder(data, params.maxDistance,
                       {tuning.chainDepth, tuning.goodLength, tuning.niceLength});
    for (size_t p = begin > params.maxDistance ? begin - params.maxDistance : 0; p < begin; ++p) {
        finder.Skip(static_cast<uint32_t>(p));
    }
    WindowMatches m;
    Frequencies carried;
    for (size_t start = begin; start < end; start += PARSE_WINDOW) {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(PARSE_WINDOW, end - start));
        m.all.clear();
        m.first.assign(n + 1, 0);
        uint32_t skipUntil = 0; // inside a match of nice length no search is made
        for (uint32_t i = 0; i < n; ++i) {
            m.first[i] = static_cast<uint32_t>(m.all.size());
            const uint32_t pos = static_cast<uint32_t>(start + i);
            if (i < skipUntil) {
                finder.Skip(pos);
                continue;
            }
            finder.FindAndInsert(pos, m.all);
            if (m.all.size() > m.first[i] && m.all.back().length >= tuning.niceLength) {
                skipUntil = i + m.all.back().length;
            }
        }
        m.first[n] = static_cast<uint32_t>(m.all.size());

        const auto bytes = data.subspan(start, n);
        // A chunk's first window starts from a greedy count; every later one from the
        // statistics the window before it ended with, close to its own and already refined by
        // that window's passes, so that the passes add up along the chunk.
        const bool first = start == begin;
        if (first) {
            carried = LazyStatistics(bytes, m);
        }
        const unsigned passes = std::max(1u, first ? tuning.firstWindowPasses : tuning.parsePasses);
        std::vector<Symbol> window;
        for (unsigned pass = 0; pass < passes; ++pass) {
            // The last pass prices by the code lengths the statistics give, as the blocks will
            // be written; the ones before it by information content.
            const Prices prices = PricesFrom(carried, params.positionSymbols, pass + 1 == passes);
            window = CostParse(bytes, m, 0, prices, tuning.niceLength);
            carried = Count(window);
        }
        out.insert(out.end(), window.begin(), window.end());
    }
    return out;
}

// The code-length code's view of the literal/length lengths: a length L is symbol L + 2; runs
// of zeros are symbol 0 (one), 1 (3 to 18, 4 extra bits) or 2 (20 to 531, 9 extra bits).
struct LengthToken {
    uint8_t symbol;
    uint8_t extraBits;
    uint16_t extra;
};

std::vector<LengthToken> LengthTokens(std::span<const uint8_t> lengths, size_t count) {
    std::vector<LengthToken> out;
    for (size_t i = 0; i < count;) {
        if (lengths[i] != 0) {
            out.push_back({static_cast<uint8_t>(lengths[i] + 2), 0, 0});
            ++i;
            continue;
        }
        size_t run = 0;
        while (i + run < count && lengths[i + run] == 0) {
            ++run;
        }
        i += run;
        if (run == 19) {
            out.push_back({0, 0, 0});
            run = 18;
        }
        if (run <= 2) {
            out.insert(out.end(), run, LengthToken{0, 0, 0});
        } else if (run <= 18) {
            out.push_back({1, 4, static_cast<uint16_t>(run - 3)});
        } else {
            out.push_back({2, 9, static_cast<uint16_t>(run - 20)});
        }
    }
    return out;
}

size_t UsedCount(std::span<const uint8_t> lengths) {
    size_t n = lengths.size();
    while (n > 0 && lengths[n - 1] == 0) {
        --n;
    }
    return n;
}

// Lengths of a small code (the code-length code or the position code): a count of `width`
// bits, then 3 bits per length with a unary tail from 7 up; behind index zeroRunAt - 1 a
// 2-bit run of zero lengths.
void WriteSmallLengths(BitWriter& w, std::span<const uint8_t> lengths, unsigned width,
                       size_t zeroRunAt) {
    const size_t n = UsedCount(lengths);
    w.Put(static_cast<uint32_t>(n), width);
    for (size_t i = 0; i < n;) {
        const unsigned v = lengths[i];
        if (v < 7) {
            w.Put(v, 3);
        } else {
            w.Put(7, 3);
            w.Put((1u << (v - 7)) - 1, v - 7);
            w.Put(0, 1);
        }
        ++i;
        if (i == zeroRunAt) {
            unsigned z = 0;
            while (z < 3 && i + z < n && lengths[i + z] == 0) {
                ++z;
            }
            w.Put(z, 2);
            i += z;
        }
    }
}

// A code of at most one symbol goes out as a zero count and the symbol itself.
void WriteSmallCode(BitWriter& w, std::span<const uint32_t> freq, std::span<const uint8_t> lengths,
                    unsigned width, size_t zeroRunAt) {
    const int sole = SoleSymbol(freq);
    if (sole != -2) {
        w.Put(0, width);
        w.Put(static_cast<uint32_t>(std::max(sole, 0)), width);
    } else {
        WriteSmallLengths(w, lengths, width, zeroRunAt);
    }
}

void WriteBlock(BitWriter& w, std::span<const Symbol> symbols, const MethodParams& params) {
    assert(!symbols.empty() && symbols.size() <= MAX_BLOCK_SYMBOLS);
    const Frequencies f = Count(symbols);
    const auto posFreq = std::span(f.pos).first(params.positionSymbols);
    const std::vector<uint8_t> litLen = LimitedCodeLengths(f.lit, MAX_CODE_LENGTH);
    const std::vector<uint8_t> posLen = LimitedCodeLengths(posFreq, MAX_CODE_LENGTH);

    w.Put(static_cast<uint32_t>(symbols.size()), 16);
    const int soleLit = SoleSymbol(f.lit);
    if (soleLit >= 0) {
        w.Put(0, 5); // code-length code: unused, sent as the single symbol 0
        w.Put(0, 5);
        w.Put(0, 9);
        w.Put(static_cast<uint32_t>(soleLit), 9);
    } else {
        const size_t count = UsedCount(litLen);
        const std::vector<LengthToken> tokens = LengthTokens(litLen, count);
        std::array<uint32_t, CODE_LENGTH_SYMBOLS> clenFreq{};
        for (const LengthToken& t : tokens) {
            ++clenFreq[t.symbol];
        }
        const std::vector<uint8_t> clenLen = LimitedCodeLengths(clenFreq, MAX_CODE_LENGTH);
        WriteSmallCode(w, clenFreq, clenLen, 5, 3);
        const std::vector<uint16_t> clenCode = CanonicalCodes(clenLen);
        w.Put(static_cast<uint32_t>(count), 9);
        for (const LengthToken& t : tokens) {
            w.Put(clenCode[t.symbol], clenLen[t.symbol]);
            w.Put(t.extra, t.extraBits);
        }
    }
    WriteSmallCode(w, posFreq, posLen, params.countBits, 0);

    const std::vector<uint16_t> litCode = CanonicalCodes(litLen);
    const std::vector<uint16_t> posCode = CanonicalCodes(posLen);
    for (const Symbol& s : symbols) {
        w.Put(litCode[s.code], litLen[s.code]);
        if (s.code >= 256) {
            const unsigned d = PositionSymbol(s.position);
            w.Put(posCode[d], posLen[d]);
            if (d > 1) {
                w.Put(s.position - (1u << (d - 1)), ExtraBits(d));
            }
        }
    }
}

} // namespace

EncoderTuning TuningFor(Method method) {
    // Measured on the benchmark corpus and a large text file. -lh5-: a longer search before the
    // cut gains 0.03%, eight passes over each chunk's first window 0.11% (most on tables), for
    // about 1.4 times the time on one core. -lh6- and -lh7-, whose chains reach four and eight
    // times as far, spend most of their time in the search: 160 candidates instead of 256 take
    // 6 to 10% off the time for 0.15% in size.
    EncoderTuning t;
    if (method == Method::LH5) {
        t.goodLength = 32;
        t.firstWindowPasses = 8;
    } else {
        t.chainDepth = 160;
    }
    return t;
}

MethodParams ParamsOf(Method method) {
    const char character = method == Method::LH5   ? image_format::METHOD_LH5
                           : method == Method::LH6 ? image_format::METHOD_LH6
                                                   : image_format::METHOD_LH7;
    const image_format::MethodParameters& p = *image_format::FindMethod(character);
    return {character, uint32_t{1} << p.dictionaryBits, p.positionSymbols, p.positionBits};
}

ChunkRange ChunkOf(uint64_t size, uint64_t index, Method method) {
    const uint64_t begin = index * CHUNK_BYTES;
    const uint64_t end = std::min(size, begin + CHUNK_BYTES);
    const uint64_t reach = ParamsOf(method).maxDistance;
    return {begin > reach ? begin - reach : 0, begin, end, std::min(size, end + MAX_MATCH - 1)};
}

uint64_t ChunkCount(uint64_t size) {
    return (size + CHUNK_BYTES - 1) / CHUNK_BYTES;
}

PackedBits EncodeChunk(std::span<const uint8_t> data, size_t begin, size_t end, Method method,
                       const EncoderTuning& tuning) {
    PackedBits out;
    if (begin >= end) {
        return out;
    }
    const MethodParams params = ParamsOf(method);
    std::vector<Symbol> symbols = Parse(data, begin, end, params, tuning);
    std::vector<std::span<const Symbol>> blocks;
    const size_t parts = (symbols.size() + MAX_BLOCK_SYMBOLS - 1) / MAX_BLOCK_SYMBOLS;
    for (size_t k = 0; k < parts; ++k) {
        const size_t lo = symbols.size() * k / parts;
        const size_t hi = symbols.size() * (k + 1) / parts;
        SplitBlocks(std::span(symbols).subspan(lo, hi - lo), blocks);
    }
    std::vector<size_t> ends; // where each block ends in symbols
    for (const auto& block : blocks) {
        ends.push_back(static_cast<size_t>(block.data() - symbols.data()) + block.size());
    }
    // At the end of the member (the chunk reads no byte behind it), a last block whose symbols
    // all take no bits (one literal/length symbol, one position symbol without extra bits, as
    // in a long run of one byte value) ends the member with its header; some decoders read
    // ahead for each symbol and fail there. Its last match is cut by a byte, sent as a literal.
    const size_t lastFrom = ends.size() > 1 ? ends[ends.size() - 2] : 0;
    if (end == data.size() && TakesNoBits(std::span(symbols).subspan(lastFrom)) &&
        symbols.back().code > 253 + MIN_MATCH && symbols.size() - lastFrom < MAX_BLOCK_SYMBOLS) {
        --symbols.back().code;
        symbols.push_back({data[end - 1], 0});
        ++ends.back();
    }
    BitWriter w(&out.bytes);
    size_t from = 0;
    for (const size_t to : ends) {
        WriteBlock(w, std::span(symbols).subspan(from, to - from), params);
        from = to;
    }
    out.bits = w.Bits();
    w.Flush();
    return out;
}

PackedBits EncodeChunk(std::span<const uint8_t> data, size_t begin, size_t end, Method method) {
    return EncodeChunk(data, begin, end, method, TuningFor(method));
}

std::vector<uint8_t> EncodeLzh(std::span<const uint8_t> data, Method method) {
    return EncodeLzh(data, method, TuningFor(method));
}

std::vector<uint8_t> EncodeLzh(std::span<const uint8_t> data, Method method,
                               const EncoderTuning& tuning) {
    std::vector<uint8_t> out;
    BitWriter w(&out);
    for (uint64_t k = 0; k < ChunkCount(data.size()); ++k) {
        const ChunkRange c = ChunkOf(data.size(), k, method);
        w.Append(EncodeChunk(data.subspan(c.readFrom, c.readTo - c.readFrom), c.begin - c.readFrom,
                             c.end - c.readFrom, method, tuning));
    }
    w.Flush();
    return out;
}

} // namespace qbuild
