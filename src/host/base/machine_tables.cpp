#include "base/machine_tables.h"

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

// A fixed list, so that registering (which may happen during static initialisation) never
// allocates: a process started under a tight memory limit reaches main and says so itself.
constexpr int MAX_RESETS = 64;

struct ResetList {
    void (*resets[MAX_RESETS])() = {};
    int count = 0;
};

ResetList& Resets() {
    static ResetList list;
    return list;
}

} // namespace

void RegisterTableReset(void (*reset)()) {
    ResetList& list = Resets();
    if (list.count == MAX_RESETS) {
        std::fputs("quorvane: internal error: too many machine tables\n", stderr);
        std::abort();
    }
    list.resets[list.count++] = reset;
}

void ResetMachineTables() {
    ResetList& list = Resets();
    for (int i = 0; i < list.count; ++i) {
        list.resets[i]();
    }
}

} // namespace host
