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

MatchFinder::MatchFinder(std::span<const uint8_t> data, uint32_t maxDistance,
                         const SearchLimits& limits)
    : data_(data), maxDistance_(maxDistance), limits_(limits), head3_(size_t{1} << HASH3_BITS, 0),
      head_(size_t{1} << HASH_BITS, 0), prev_(RING_MASK + 1, 0) {}

uint32_t MatchFinder::Hash3(uint32_t pos) const {
    const uint32_t v =
        (uint32_t{data_[pos]} << 16) | (uint32_t{data_[pos + 1]} << 8) | uint32_t{data_[pos + 2]};
    return (v * 2654435761u) >> (32 - HASH3_BITS);
}

uint32_t MatchFinder::Hash4(uint32_t pos) const {
    uint32_t v = 0;
    std::memcpy(&v, data_.data() + pos, 4);
    return (v * 2246822519u) >> (32 - HASH_BITS);
}

void MatchFinder::Insert(uint32_t pos, uint32_t hash3, uint32_t hash4) {
    if (last_ == UINT32_MAX || pos != last_ + 1 || data_[pos] != data_[last_]) {
        runStart_ = pos;
    }
    last_ = pos;
    head3_[hash3] = static_cast<uint16_t>(pos);
    if (HasFour(pos)) {
        prev_[pos & RING_MASK] = head_[hash4];
        head_[hash4] = pos + 1;
    }
}

void MatchFinder::Skip(uint32_t pos) {
    if (pos + MIN_MATCH > data_.size()) {
        return;
    }
    Insert(pos, Hash3(pos), HasFour(pos) ? Hash4(pos) : 0);
}

void MatchFinder::FindAndInsert(uint32_t pos, std::vector<Match>& out) {
    if (pos + MIN_MATCH > data_.size()) {
        return;
    }
    const uint32_t h3 = Hash3(pos);
    const uint32_t h = HasFour(pos) ? Hash4(pos) : 0;
    const unsigned limit = static_cast<unsigned>(std::min<size_t>(MAX_MATCH, data_.size() - pos));
    const uint8_t* here = data_.data() + pos;
    // Inside a run of one byte value, every candidate within the run matches exactly up to the
    // run's end, so only the nearest is worth a look; the walk then jumps to the run's start.
    const bool inRun = pos > 0 && last_ == pos - 1 && HasFour(pos) && data_[pos] == data_[last_] &&
                       here[1] == here[0] && here[2] == here[0] && here[3] == here[0];
    const uint32_t runStart = inRun ? runStart_ : pos;
    unsigned best = MIN_MATCH - 1;
    // The slot's low 16 bits stand for the newest position with them; an empty slot, or one
    // written more than 64 KiB back, stands for some other position, which the comparison
    // checks like any other (every position before pos is a valid source for a match).
    if (const uint32_t delta = static_cast<uint16_t>(pos - head3_[h3]);
        delta != 0 && delta <= pos && delta <= maxDistance_) {
        const unsigned len = CommonLength(here, here - delta, limit);
        if (len >= MIN_MATCH) {
            best = len;
            out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(delta - 1)});
            if (len >= limits_.niceLength || len == limit) {
                Insert(pos, h3, h);
                return;
            }
        }
    }
    unsigned tries = !HasFour(pos)                ? 0
                     : best >= limits_.goodLength ? limits_.chainDepth / 4
                                                  : limits_.chainDepth;
    uint32_t link = head_[h];
    // A chain entry older than maxDistance ends the walk; every entry before that is still
    // the live one of its ring slot, since a newer position in that slot would be at or after pos.
    while (link != 0 && tries > 0) {
        --tries;
        const uint32_t cand = link - 1;
        const uint32_t distance = pos - cand;
        if (distance > maxDistance_) {
            break;
        }
        const uint8_t* there = data_.data() + cand;
        if (there[best] == here[best]) {
            const unsigned len = CommonLength(here, there, limit);
            if (len > best) {
                if (best < limits_.goodLength && len >= limits_.goodLength) {
                    tries /= 4;
                }
                best = len;
                out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(distance - 1)});
                if (len >= limits_.niceLength || len == limit) {
                    break;
                }
            }
        }
        if (cand > runStart) {
            if (pos - runStart >= maxDistance_) {
                break; // all that is left lies beyond reach
            }
            // Within reach, the run's start still owns its ring slot.
            link = prev_[runStart & RING_MASK];
        } else {
            link = prev_[cand & RING_MASK];
        }
    }
    Insert(pos, h3, h);
}

} // namespace qbuild
