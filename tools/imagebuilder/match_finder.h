// Hash-chain match finder over the data of one member. For each position it lists the matches
// that beat every nearer one: lengths increase along the list and each is the nearest match of
// its length, which is what a cost-based parser needs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace qbuild {

constexpr unsigned kMinMatch = 3;
constexpr unsigned kMaxMatch = 256;

struct Match {
    uint16_t length;   // kMinMatch to kMaxMatch
    uint16_t position; // distance back minus one: 0 is the byte just before
};

class MatchFinder {
  public:
    // max_distance: how far back a match may start (8192, 32768 or 65536). chain_depth bounds
    // the candidates tried per position; a match of nice_length ends the search at once.
    MatchFinder(std::span<const uint8_t> data, uint32_t max_distance, unsigned chain_depth,
                unsigned nice_length);

    // Appends the matches at pos to out (none near the end of the data), then enters pos into
    // the chains. Positions must be visited in increasing order, each once, by this call or
    // by Skip.
    void FindAndInsert(uint32_t pos, std::vector<Match>& out);
    // Enters pos into the chains without searching.
    void Skip(uint32_t pos);

  private:
    static constexpr unsigned kHashBits = 16;
    static constexpr uint32_t kRingMask = 0xFFFF; // the chain ring covers the largest distance

    uint32_t Hash(uint32_t pos) const;

    std::span<const uint8_t> data_;
    uint32_t max_distance_;
    unsigned chain_depth_;
    unsigned nice_length_;
    std::vector<uint32_t> head_; // per hash: newest position + 1, 0 for none
    std::vector<uint32_t> prev_; // per position modulo the ring: the next older position + 1
};

} // namespace qbuild
