#include "huffman.h"

#include <algorithm>
#include <cassert>
#include <numeric>

namespace qbuild {
namespace {

// One item of the package-merge lists: a leaf (one symbol) or a package of two items.
struct Item {
    uint64_t weight;
    int32_t first;  // package: index of its first item in the pool; leaf: -1
    int32_t second; // package: index of its second item; leaf: the symbol
};

} // namespace

std::vector<uint8_t> LimitedCodeLengths(std::span<const uint32_t> freq, unsigned maxLength) {
    std::vector<uint8_t> lengths(freq.size(), 0);
    std::vector<int32_t> used;
    for (size_t s = 0; s < freq.size(); ++s) {
        if (freq[s] != 0) {
            used.push_back(static_cast<int32_t>(s));
        }
    }
    if (used.size() < 2) {
        return lengths;
    }
    assert((size_t{1} << maxLength) >= used.size() && "too many symbols for the length limit");
    std::stable_sort(used.begin(), used.end(),
                     [&](int32_t a, int32_t b) { return freq[a] < freq[b]; });

    // Package-merge: a list per length level; the cheapest 2n - 2 items of the last list decide
    // the lengths, each appearance of a leaf inside them adding one bit to its symbol's code.
    std::vector<Item> pool;
    std::vector<int32_t> leaves;
    for (int32_t s : used) {
        leaves.push_back(static_cast<int32_t>(pool.size()));
        pool.push_back({freq[s], -1, s});
    }
    std::vector<int32_t> list = leaves;
    for (unsigned level = 1; level < maxLength; ++level) {
        std::vector<int32_t> packages;
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            packages.push_back(static_cast<int32_t>(pool.size()));
            pool.push_back({pool[list[i]].weight + pool[list[i + 1]].weight, list[i], list[i + 1]});
        }
        std::vector<int32_t> merged;
        merged.reserve(leaves.size() + packages.size());
        std::merge(leaves.begin(), leaves.end(), packages.begin(), packages.end(),
                   std::back_inserter(merged),
                   [&](int32_t a, int32_t b) { return pool[a].weight < pool[b].weight; });
        list = std::move(merged);
    }

    std::vector<int32_t> stack(list.begin(), list.begin() + static_cast<long>(2 * used.size() - 2));
    while (!stack.empty()) {
        const Item item = pool[stack.back()];
        stack.pop_back();
        if (item.first < 0) {
            ++lengths[item.second];
        } else {
            stack.push_back(item.first);
            stack.push_back(item.second);
        }
    }
    return lengths;
}

std::vector<uint16_t> CanonicalCodes(std::span<const uint8_t> lengths) {
    // Left-aligned 16-bit starts per length, exactly as the decoder's table builder counts.
    uint32_t count[17] = {};
    for (uint8_t len : lengths) {
        assert(len <= 16 && "code length above 16");
        if (len != 0) {
            ++count[len];
        }
    }
    uint32_t start[17] = {};
    uint32_t total = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        start[len] = total;
        total += count[len] << (16 - len);
    }
    std::vector<uint16_t> codes(lengths.size(), 0);
    for (size_t s = 0; s < lengths.size(); ++s) {
        const unsigned len = lengths[s];
        if (len != 0) {
            codes[s] = static_cast<uint16_t>(start[len] >> (16 - len));
            start[len] += 1u << (16 - len);
        }
    }
    return codes;
}

} // namespace qbuild
