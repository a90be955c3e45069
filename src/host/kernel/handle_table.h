// Handing out 16-bit handles: every table of the machine (global memory, windows, icons, device
// contexts) numbers its entries the same way.
#pragma once

#include <cstdint>

namespace host {

// The first handle from `next` on (wrapping, never 0) that `table` has no entry for; `next`
// moves past it. 0 when all 65535 handles are taken: the caller fails as Windows does when it
// runs out, rather than reusing a handle that is still in use.
template <typename Table>
uint16_t AllocateHandle(const Table& table, uint16_t& next) {
    for (uint32_t tries = 0; tries <= 0xFFFF; ++tries) {
        const uint16_t candidate = next++;
        if (candidate != 0 && table.count(candidate) == 0) {
            return candidate;
        }
    }
    return 0;
}

} // namespace host
