// Handing out 16-bit handles: never 0, never one in use, wrapping at the top, and 0 once every
// handle is taken (the tables used to search for a free one for ever).
#include "kernel/handle_table.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(AllocateHandle, SkipsZeroAndHandlesInUseAndWraps) {
    struct Row {
        const char* name;
        std::set<uint16_t> taken;
        uint16_t next;
        uint16_t handle;    // what comes out
        uint16_t nextAfter; // where the next search starts
    };
    const Row rows[] = {
        {"a free handle is taken as it is", {}, 0x0100, 0x0100, 0x0101},
        {"handles in use are stepped over", {0x0100, 0x0101}, 0x0100, 0x0102, 0x0103},
        {"0 is never a handle", {}, 0, 1, 2},
        {"the search wraps past 0xFFFF, skipping 0", {0xFFFF}, 0xFFFF, 1, 2},
    };
    for (const Row& row : rows) {
        uint16_t next = row.next;
        EXPECT_EQ(host::AllocateHandle(row.taken, next), row.handle) << row.name;
        EXPECT_EQ(next, row.nextAfter) << row.name;
    }
}

TEST(AllocateHandle, NoneLeftGivesZero) {
    std::set<uint16_t> taken;
    for (uint32_t h = 1; h <= 0xFFFF; ++h) {
        taken.insert(static_cast<uint16_t>(h));
    }
    uint16_t next = 0x1234;
    EXPECT_EQ(host::AllocateHandle(taken, next), 0);
    taken.erase(0x1233);
    EXPECT_EQ(host::AllocateHandle(taken, next), 0x1233) << "the one freed handle is found";
}

} // namespace
