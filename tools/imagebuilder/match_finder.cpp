#include "match_finder.h"

#include <algorithm>
#include <cstring>

namespace qbuild {
namespace {

// Length of the common prefix of a and b, at most limit bytes; eight bytes per step.
unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
    unsigned n = 0;
    while (n + 8 <= limit) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        if (x != y) {
            return n + static_cast<unsigned>(__builtin_ctzll(x ^ y) / 8);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

} // namespace

MatchFinder::MatchFinder(std::span<const uint8_t> data, uint32_t max_distance, unsigned chain_depth,
                         unsigned nice_length)
    : data_(data), max_distance_(max_distance), chain_depth_(chain_depth),
      nice_length_(nice_length), head_(size_t{1} << kHashBits, 0), prev_(kRingMask + 1, 0) {}

uint32_t MatchFinder::Hash(uint32_t pos) const {
    const uint32_t v =
        (uint32_t{data_[pos]} << 16) | (uint32_t{data_[pos + 1]} << 8) | uint32_t{data_[pos + 2]};
    return (v * 2654435761u) >> (32 - kHashBits);
}

void MatchFinder::Skip(uint32_t pos) {
    if (pos + kMinMatch > data_.size()) {
        return;
    }
    const uint32_t h = Hash(pos);
    prev_[pos & kRingMask] = head_[h];
    head_[h] = pos + 1;
}

void MatchFinder::FindAndInsert(uint32_t pos, std::vector<Match>& out) {
    if (pos + kMinMatch > data_.size()) {
        return;
    }
    const uint32_t h = Hash(pos);
    const unsigned limit = static_cast<unsigned>(std::min<size_t>(kMaxMatch, data_.size() - pos));
    const uint8_t* here = data_.data() + pos;
    unsigned best = kMinMatch - 1;
    uint32_t link = head_[h];
    // A chain entry older than max_distance ends the walk; every entry before that is still
    // the live one of its ring slot, since a newer position in that slot would be at or after pos.
    for (unsigned tries = chain_depth_; link != 0 && tries > 0; --tries) {
        const uint32_t cand = link - 1;
        const uint32_t distance = pos - cand;
        if (distance > max_distance_) {
            break;
        }
        const uint8_t* there = data_.data() + cand;
        if (there[best] == here[best]) {
            const unsigned len = CommonLength(here, there, limit);
            if (len > best) {
                best = len;
                out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(distance - 1)});
                if (len >= nice_length_ || len == limit) {
                    break;
                }
            }
        }
        link = prev_[cand & kRingMask];
    }
    prev_[pos & kRingMask] = head_[h];
    head_[h] = pos + 1;
}

} // namespace qbuild
