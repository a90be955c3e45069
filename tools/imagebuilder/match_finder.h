// Hash-chain match finder over the data of one member. For each position it lists the matches
// that beat every nearer one: lengths increase along the list and each is the nearest match of
// its length, which is what a cost-based parser needs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "image_format.h"

namespace qbuild {

constexpr unsigned MIN_MATCH = image_format::MIN_MATCH;
constexpr unsigned MAX_MATCH = image_format::MAX_MATCH;

struct Match {
    uint16_t length;   // MIN_MATCH to MAX_MATCH
    uint16_t position; // distance back minus one: 0 is the byte just before
};

// How hard the finder looks.
struct SearchLimits {
    unsigned chainDepth; // candidates tried per position
    unsigned goodLength; // once a match this long is found, only a quarter of the rest is tried
    unsigned niceLength; // a match this long ends the search at once
};

class MatchFinder {
  public:
    // maxDistance: how far back a match may start (8192, 32768 or 65536). Matches never reach
    // past the end of data.
    MatchFinder(std::span<const uint8_t> data, uint32_t maxDistance, const SearchLimits& limits);

    // Appends the matches at pos to out (none near the end of the data), then enters pos into
    // the chains. Positions must be visited in increasing order, each once, by this call or
    // by Skip; the first one visited may be anywhere (the bytes before it are not looked at).
    void FindAndInsert(uint32_t pos, std::vector<Match>& out);
    // Enters pos into the chains without searching.
    void Skip(uint32_t pos);

  private:
    static constexpr unsigned HASH_BITS = 16;
    // The 3-byte table keeps one position per hash, so a collision loses the nearest 3-byte
    // match outright; 18 bits (512 KiB) lose few of them (16 bits cost 0.2% in size at -lh7-).
    static constexpr unsigned HASH3_BITS = 18;
    static constexpr uint32_t RING_MASK = 0xFFFF; // the chain ring covers the largest distance

    uint32_t Hash3(uint32_t pos) const;
    uint32_t Hash4(uint32_t pos) const;
    bool HasFour(uint32_t pos) const { return pos + 4 <= data_.size(); }
    void Insert(uint32_t pos, uint32_t hash3, uint32_t hash4);

    std::span<const uint8_t> data_;
    uint32_t maxDistance_;
    SearchLimits limits_;
    // Matches of four bytes and more come from chains over a hash of four bytes; a chain over
    // three would be far longer (every "the" in a text), and a 3-byte match only pays when it
    // is near, so for those only the newest position of each 3-byte hash is kept.
    std::vector<uint16_t> head3_; // per 3-byte hash: the low 16 bits of the newest position
    std::vector<uint32_t> head_;  // per 4-byte hash: newest position + 1, 0 for none
    std::vector<uint32_t> prev_;  // per position modulo the ring: the next older position + 1
    // The run of equal bytes that the last visited position belongs to: where it started.
    uint32_t runStart_ = 0;
    uint32_t last_ = UINT32_MAX; // the last position visited
};

} // namespace qbuild
