// The kernel's global heap, as the machine set-up sees it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// Frees every block and starts a fresh heap with the budget (0: only the host limits it).
void ResetGlobalMemory(uint64_t budgetBytes);
// How many blocks are allocated and not yet freed (drivers check that a run released its own).
size_t GlobalBlocksInUse();

} // namespace host
