// How long what the host learnt of a folder vouches for it without asking again: the calls the
// program makes for one member follow each other within it; a pause longer than this (a box,
// the user) looks at the host again. One span for the held folder and every lookup memo.
#pragma once

#include <ctime>

namespace host::dos {

constexpr long long FRESH_NS = 5'000'000;

inline long long MonotonicNs() {
    struct timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

} // namespace host::dos
