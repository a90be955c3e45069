#include "base/written_files.h"

#include "base/host_notes.h"
#include "base/host_paths.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>

namespace host {
namespace {

constexpr size_t FIRST_SIZE = 64;
// More folder trees than this in the summary are merged into their common folders.
constexpr size_t MAX_SUMMARY_TREES = 4;

// The files written, kept small however many there are: a hash of each DOS path (so that a file
// written twice counts once) and the index of its host folder.
struct WrittenState {
    WrittenFiles written;
    std::vector<std::string> writtenFolders;
    std::unordered_map<std::string, uint32_t> writtenFolderIndex;
};

WrittenState& Written() {
    static WrittenState state;
    return state;
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The deepest folder holding both.
std::string CommonFolder(const std::string& a, const std::string& b) {
    std::string common = a;
    while (!IsAtOrBelow(b, common)) {
        common = ParentOf(common);
    }
    return common;
}

// Path order with '/' before every other byte, so that a folder's subfolders follow it at once.
struct PathLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Key(x) < Key(y); });
    }
    static int Key(char c) { return c == '/' ? -1 : static_cast<unsigned char>(c); }
};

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

void CountWrittenFile(const std::string& dosPath, const std::string& hostPath) {
    WrittenState& state = Written();
    std::string folder = ParentOf(hostPath);
    // Most files go where the one before went: that folder's index is found without a new entry.
    auto it = state.writtenFolderIndex.find(folder);
    if (it == state.writtenFolderIndex.end()) {
        it = state.writtenFolderIndex
                 .emplace(folder, static_cast<uint32_t>(state.writtenFolders.size()))
                 .first;
        state.writtenFolders.push_back(folder);
    }
    state.written.Add(std::hash<std::string>()(dosPath), it->second);
}

void ForgetWrittenFile(const std::string& dosPath) {
    Written().written.Remove(std::hash<std::string>()(dosPath));
}

std::vector<std::string> WrittenFilesSummary() {
    // Counted by folder index first, so that each folder's path is looked up once, not once
    // per file.
    const std::vector<std::string>& folders = Written().writtenFolders;
    std::vector<size_t> filesIn(folders.size());
    Written().written.ForEach([&](uint32_t folder) { ++filesIn[folder]; });
    std::map<std::string, size_t, PathLess> perFolder;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (filesIn[i] != 0) {
            perFolder[folders[i]] += filesIn[i];
        }
    }
    // The trees: folders with no other written folder above them, merged pairwise (the closest
    // neighbours first) while there are too many to list.
    std::vector<std::string> trees;
    for (const auto& [folder, count] : perFolder) {
        if (trees.empty() || !IsAtOrBelow(folder, trees.back())) {
            trees.push_back(folder);
        }
    }
    while (trees.size() > MAX_SUMMARY_TREES) {
        std::string bestCommon;
        for (size_t i = 0; i + 1 < trees.size(); ++i) {
            std::string common = CommonFolder(trees[i], trees[i + 1]);
            if (common.size() > bestCommon.size()) {
                bestCommon = common;
            }
        }
        // The common folder takes the place of every tree it holds.
        std::erase_if(trees,
                      [&](const std::string& tree) { return IsAtOrBelow(tree, bestCommon); });
        trees.push_back(bestCommon);
        std::sort(trees.begin(), trees.end(), PathLess());
    }
    std::vector<std::string> lines;
    for (const std::string& tree : trees) {
        size_t files = 0;
        for (const auto& [folder, count] : perFolder) {
            files += IsAtOrBelow(folder, tree) ? count : 0;
        }
        lines.push_back("wrote " + std::to_string(files) + (files == 1 ? " file" : " files") +
                        " under " + HostPathForUser(tree));
    }
    return lines;
}

void ResetWrittenFiles() {
    Written() = WrittenState();
}

} // namespace host
