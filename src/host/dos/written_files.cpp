#include "dos/written_files.h"

namespace host {
namespace {

constexpr size_t FIRST_SIZE = 64;

// The first slot to probe, from all the hash's bits.
size_t FirstSlot(uint64_t pathHash, size_t mask) {
    return static_cast<size_t>((pathHash ^ (pathHash >> 29)) * 0x9E3779B97F4A7C15ull >> 32) & mask;
}

} // namespace

size_t WrittenFiles::Find(uint64_t pathHash) const {
    size_t mask = keys_.size() - 1;
    size_t reusable = keys_.size(); // the first removed slot on the way, if any
    for (size_t slot = FirstSlot(pathHash, mask);; slot = (slot + 1) & mask) {
        if (folders_[slot] == FREE) {
            return reusable != keys_.size() ? reusable : slot;
        }
        if (folders_[slot] == REMOVED) {
            reusable = reusable != keys_.size() ? reusable : slot;
        } else if (keys_[slot] == pathHash) {
            return slot;
        }
    }
}

// Doubles the table when live files fill half of it, else rebuilds it at its size without the
// removed slots.
void WrittenFiles::Rebuild() {
    std::vector<uint64_t> oldKeys;
    std::vector<uint32_t> oldFolders;
    oldKeys.swap(keys_);
    oldFolders.swap(folders_);
    size_t size =
        oldKeys.empty() ? FIRST_SIZE : oldKeys.size() * (live_ * 2 >= oldKeys.size() ? 2 : 1);
    keys_.assign(size, 0);
    folders_.assign(size, FREE);
    used_ = live_;
    for (size_t slot = 0; slot < oldKeys.size(); ++slot) {
        if (oldFolders[slot] < FIRST_MARK) {
            size_t to = Find(oldKeys[slot]);
            keys_[to] = oldKeys[slot];
            folders_[to] = oldFolders[slot];
        }
    }
}

void WrittenFiles::Add(uint64_t pathHash, uint32_t folder) {
    // At most three quarters of the slots in use, so that probes stay short and one is free.
    if ((used_ + 1) * 4 > keys_.size() * 3) {
        Rebuild();
    }
    size_t slot = Find(pathHash);
    if (folders_[slot] >= FIRST_MARK) {
        used_ += folders_[slot] == FREE ? 1 : 0;
        ++live_;
        keys_[slot] = pathHash;
    }
    folders_[slot] = folder;
}

void WrittenFiles::Remove(uint64_t pathHash) {
    if (keys_.empty()) {
        return;
    }
    size_t slot = Find(pathHash);
    if (folders_[slot] < FIRST_MARK) {
        folders_[slot] = REMOVED;
        --live_;
    }
}

} // namespace host
