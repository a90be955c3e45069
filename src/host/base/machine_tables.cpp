/*
 * Holds the registered resets and runs them in order of registration; they stay listed, so every
 * later reset runs them again.
 */
#include "base/machine_tables.h"

#include <vector>

namespace host {
namespace {

std::vector<std::function<void()>>& Resets() {
    static std::vector<std::function<void()>> resets;
    return resets;
}

} // namespace

void RegisterTableReset(std::function<void()> reset) {
    Resets().push_back(std::move(reset));
}

void ResetMachineTables() {
    for (const std::function<void()>& reset : Resets()) {
        reset();
    }
}

} // namespace host
