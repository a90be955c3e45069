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

MatchFinder::MatchFinder(std::span<const uint8_t> data, uint32_t max_distance,
                         const SearchLimits& limits)
    : data_(data), max_distance_(max_distance), limits_(limits), head3_(size_t{1} << kHashBits, 0),
      head_(size_t{1} << kHashBits, 0), prev_(kRingMask + 1, 0) {}

uint32_t MatchFinder::Hash3(uint32_t pos) const {
    const uint32_t v =
        (uint32_t{data_[pos]} << 16) | (uint32_t{data_[pos + 1]} << 8) | uint32_t{data_[pos + 2]};
    return (v * 2654435761u) >> (32 - kHashBits);
}

uint32_t MatchFinder::Hash4(uint32_t pos) const {
    uint32_t v = 0;
    std::memcpy(&v, data_.data() + pos, 4);
    return (v * 2246822519u) >> (32 - kHashBits);
}

void MatchFinder::Insert(uint32_t pos, uint32_t hash3, uint32_t hash4) {
    if (last_ == UINT32_MAX || pos != last_ + 1 || data_[pos] != data_[last_]) {
        run_start_ = pos;
    }
    last_ = pos;
    head3_[hash3] = pos + 1;
    if (HasFour(pos)) {
        prev_[pos & kRingMask] = head_[hash4];
        head_[hash4] = pos + 1;
    }
}

void MatchFinder::Skip(uint32_t pos) {
    if (pos + kMinMatch > data_.size()) {
        return;
    }
    Insert(pos, Hash3(pos), HasFour(pos) ? Hash4(pos) : 0);
}

void MatchFinder::FindAndInsert(uint32_t pos, std::vector<Match>& out) {
    if (pos + kMinMatch > data_.size()) {
        return;
    }
    const uint32_t h3 = Hash3(pos);
    const uint32_t h = HasFour(pos) ? Hash4(pos) : 0;
    const unsigned limit = static_cast<unsigned>(std::min<size_t>(kMaxMatch, data_.size() - pos));
    const uint8_t* here = data_.data() + pos;
    // Inside a run of one byte value, every candidate within the run matches exactly up to the
    // run's end, so only the nearest is worth a look; the walk then jumps to the run's start.
    const bool in_run = pos > 0 && last_ == pos - 1 && HasFour(pos) && data_[pos] == data_[last_] &&
                        here[1] == here[0] && here[2] == here[0] && here[3] == here[0];
    const uint32_t run_start = in_run ? run_start_ : pos;
    unsigned best = kMinMatch - 1;
    if (const uint32_t near = head3_[h3]; near != 0 && pos - (near - 1) <= max_distance_) {
        const unsigned len = CommonLength(here, data_.data() + near - 1, limit);
        if (len >= kMinMatch) {
            best = len;
            out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(pos - near)});
            if (len >= limits_.nice_length || len == limit) {
                Insert(pos, h3, h);
                return;
            }
        }
    }
    unsigned tries = !HasFour(pos)                 ? 0
                     : best >= limits_.good_length ? limits_.chain_depth / 4
                                                   : limits_.chain_depth;
    uint32_t link = head_[h];
    // A chain entry older than max_distance ends the walk; every entry before that is still
    // the live one of its ring slot, since a newer position in that slot would be at or after pos.
    while (link != 0 && tries > 0) {
        --tries;
        const uint32_t cand = link - 1;
        const uint32_t distance = pos - cand;
        if (distance > max_distance_) {
            break;
        }
        const uint8_t* there = data_.data() + cand;
        if (there[best] == here[best]) {
            const unsigned len = CommonLength(here, there, limit);
            if (len > best) {
                if (best < limits_.good_length && len >= limits_.good_length) {
                    tries /= 4;
                }
                best = len;
                out.push_back({static_cast<uint16_t>(len), static_cast<uint16_t>(distance - 1)});
                if (len >= limits_.nice_length || len == limit) {
                    break;
                }
            }
        }
        if (cand > run_start) {
            if (pos - run_start >= max_distance_) {
                break; // all that is left lies beyond reach
            }
            // Within reach, the run's start still owns its ring slot.
            link = prev_[run_start & kRingMask];
        } else {
            link = prev_[cand & kRingMask];
        }
    }
    Insert(pos, h3, h);
}

} // namespace qbuild
