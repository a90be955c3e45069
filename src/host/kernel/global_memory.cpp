// KERNEL's global memory: a handle table of blocks with flags and lock counts, drawn from a budget
// so that "out of memory" can be reached on purpose (--memory).
#include "kernel/global_memory.h"
#include "base/dos_failure.h"
#include "base/machine_tables.h"
#include "kernel/handle_table.h"
#include "win16.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace host {
namespace {

// Fresh blocks without GMEM_ZEROINIT are filled with this, so that code relying on zeroed memory
// it never asked for shows up in tests.
constexpr uint8_t POISON = 0xCC;

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    DWORD size = 0;
    UINT flags = 0;
    unsigned lockCount = 0;
};

struct GlobalHeap {
    std::map<HGLOBAL, Block> blocks;
    std::map<uintptr_t, HGLOBAL> byAddress; // start address -> handle, for GlobalHandle
    uint64_t budget = 0;                    // 0: unlimited
    uint64_t used = 0;
    HGLOBAL nextHandle = 1;
};

GlobalHeap& Heap() {
    return MachineTable<GlobalHeap>();
}

Block* FindBlock(HGLOBAL handle) {
    auto it = Heap().blocks.find(handle);
    return it == Heap().blocks.end() ? nullptr : &it->second;
}

// The next unused nonzero handle; 0 when all 65535 are taken.
HGLOBAL NextHandle() {
    GlobalHeap& heap = Heap();
    return AllocateHandle(heap.blocks, heap.nextHandle);
}

} // namespace

void ResetGlobalMemory(uint64_t budgetBytes) {
    GlobalHeap& heap = Heap();
    heap.blocks.clear();
    heap.byAddress.clear();
    heap.budget = budgetBytes;
    heap.used = 0;
    heap.nextHandle = 1;
}

size_t GlobalBlocksInUse() {
    return Heap().blocks.size();
}

} // namespace host

using host::Block;

// GlobalAlloc: 0 when the budget, the handle table or the host is exhausted; a zero-byte request
// also fails (the program never makes one, and a block must have an address).
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
    host::GlobalHeap& heap = host::Heap();
    host::BeginDosCall(); // a failure here is the cause of the box that follows
    if (heap.budget != 0 && heap.used + bytes > heap.budget) {
        host::NoteMemoryExhausted(bytes, heap.budget - heap.used, heap.budget);
        return 0;
    }
    if (bytes == 0) {
        return 0;
    }
    HGLOBAL handle = host::NextHandle();
    if (handle == 0) {
        return 0;
    }
    Block block;
    try {
        block.bytes = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::memset(block.bytes.get(), (flags & GMEM_ZEROINIT) != 0 ? 0 : host::POISON, bytes);
    block.size = bytes;
    block.flags = flags;
    heap.byAddress[reinterpret_cast<uintptr_t>(block.bytes.get())] = handle;
    heap.used += bytes;
    heap.blocks.emplace(handle, std::move(block));
    return handle;
}

// GlobalLock: the block's address, which never changes; null for a handle that is not a block.
void* GlobalLock(HGLOBAL hMem) {
    Block* block = host::FindBlock(hMem);
    if (block == nullptr) {
        return nullptr;
    }
    ++block->lockCount;
    return block->bytes.get();
}

// GlobalUnlock: TRUE while locks remain; FALSE when the count reached 0 or the handle is bad.
BOOL GlobalUnlock(HGLOBAL hMem) {
    Block* block = host::FindBlock(hMem);
    if (block == nullptr) {
        return FALSE;
    }
    if (block->lockCount > 0) {
        --block->lockCount;
    }
    return block->lockCount > 0 ? TRUE : FALSE;
}

// GlobalFree: 0 on success, the handle itself when it names no block. A locked block is freed
// too, as Windows does.
HGLOBAL GlobalFree(HGLOBAL hMem) {
    host::GlobalHeap& heap = host::Heap();
    auto it = heap.blocks.find(hMem);
    if (it == heap.blocks.end()) {
        return hMem;
    }
    heap.used -= it->second.size;
    heap.byAddress.erase(reinterpret_cast<uintptr_t>(it->second.bytes.get()));
    heap.blocks.erase(it);
    return 0;
}

// GlobalHandle: the block that holds the address anywhere inside it; 0 when none does.
HGLOBAL GlobalHandle(const void* address) {
    host::GlobalHeap& heap = host::Heap();
    uintptr_t byte = reinterpret_cast<uintptr_t>(address);
    auto it = heap.byAddress.upper_bound(byte);
    if (it == heap.byAddress.begin()) {
        return 0;
    }
    --it;
    const Block* block = host::FindBlock(it->second);
    if (block == nullptr || byte >= it->first + block->size) {
        return 0;
    }
    return it->second;
}
