#include "fs/cached_directories.h"

#include "base/code_page.h"
#include "base/machine_tables.h"
#include "fs/dos_names.h"
#include "fs/held_directory.h"

#include <algorithm>
#include <ctime>
#include <memory>
#include <unordered_map>

namespace host::dos {
namespace {

// A file system whose stamps carry nanoseconds moves them at the kernel's clock tick (1-10 ms);
// one whose stamps end in whole seconds moves them by 1 or 2 seconds (FAT).
constexpr long long FINE_TICK_NS = 50'000'000;
constexpr long long COARSE_TICK_NS = 2'000'000'000;
// Within that tick after the host's own change, a lookup that misses reads the directory again
// once the lookups since the last listing have earned as many entries as it holds, this many
// each: a small directory is read every time, a large one often enough to see an outside change
// soon, and the cost stays linear in the lookups.
constexpr size_t RELIST_CREDIT_PER_LOOKUP = 8;

struct CachedDir {
    DirectoryCache cache;
    struct timespec mtime {};
    dev_t device = 0;
    ino_t inode = 0;
    bool racy = false;       // recorded within a timestamp tick of the last change
    bool own = false;        // and that change was the host's own
    size_t credit = 0;       // entries a re-listing may read before lookups have paid for them
    uint64_t recordedAt = 0; // the host's change count when the stamp was recorded
};

// The machine's directory caches and the counts of the host's changes: a table of the machine,
// so a stopped machine keeps none of them.
struct CacheTable {
    std::unordered_map<std::string, std::unique_ptr<CachedDir>> caches;
    uint64_t changeCount = 0;
    uint64_t folderChangeCount = 0; // changes that may remove or replace a folder
};

CacheTable& Table() {
    return MachineTable<CacheTable>();
}

std::unordered_map<std::string, std::unique_ptr<CachedDir>>& Caches() {
    return Table().caches;
}

// The folder held open for writing belongs to the run as the caches do: the machine's reset
// closes it, whichever tables the run used.
[[maybe_unused]] const bool HELD_FOLDER_RESET =
    (RegisterTableReset([] { ReleaseHeldDirectory(); }), true);

bool SameStamp(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// A change within the same tick as the recorded stamp would leave the stamp as it is, so a
// record taken that soon after it cannot prove that nothing changed since.
bool IsRacy(const struct timespec& mtime) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    long long age = (static_cast<long long>(now.tv_sec) - mtime.tv_sec) * 1'000'000'000LL +
                    (now.tv_nsec - mtime.tv_nsec);
    return age < (mtime.tv_nsec == 0 ? COARSE_TICK_NS : FINE_TICK_NS);
}

void Record(CachedDir& dir, const struct stat& info, bool own) {
    dir.credit = 0;
    dir.recordedAt = Table().changeCount;
    dir.mtime = info.st_mtim;
    dir.device = info.st_dev;
    dir.inode = info.st_ino;
    dir.racy = IsRacy(info.st_mtim);
    dir.own = own;
}

std::pair<std::string, std::string> SplitPath(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) {
        return {".", hostPath};
    }
    return {slash == 0 ? "/" : hostPath.substr(0, slash), hostPath.substr(slash + 1)};
}

// The cached parent of a path, re-stamped after the host's own change; null when not cached.
// The stamp is taken at once: a change from outside after it moves the stamp again (at once on
// file systems that give a fine-grained stamp to a change after a stamp was read).
CachedDir* ParentAfterOwnChange(const std::string& parent) {
    ++Table().changeCount;
    auto it = Caches().find(parent);
    if (it == Caches().end()) {
        return nullptr;
    }
    struct stat info {};
    // The folder the host writes into is held: its stamp is taken without walking the path.
    int held = FreshHeldDirectory(parent);
    if ((held >= 0 ? fstat(held, &info) : stat(parent.c_str(), &info)) != 0) {
        Caches().erase(it);
        return nullptr;
    }
    if (held < 0) {
        CheckHeldDirectory(parent, info);
    }
    Record(*it->second, info, true);
    return it->second.get();
}

} // namespace

DirectoryCache* CachedDirectory(const std::string& hostDir, const struct stat* dirInfo,
                                CacheUse use) {
    struct stat taken {};
    if (dirInfo == nullptr) {
        if (stat(hostDir.c_str(), &taken) != 0) {
            Caches().erase(hostDir);
            return nullptr;
        }
        dirInfo = &taken;
    }
    if (!S_ISDIR(dirInfo->st_mode)) {
        return nullptr;
    }
    std::unique_ptr<CachedDir>& slot = Caches()[hostDir];
    if (slot && SameStamp(slot->mtime, dirInfo->st_mtim) && slot->device == dirInfo->st_dev &&
        slot->inode == dirInfo->st_ino) {
        if (!slot->racy) {
            return &slot->cache;
        }
        if (use == CacheUse::Lookup && slot->own) {
            slot->credit += RELIST_CREDIT_PER_LOOKUP;
            if (slot->credit < slot->cache.Count()) {
                return &slot->cache;
            }
        }
    }
    bool ownBefore = slot && slot->own && use == CacheUse::Lookup;
    auto fresh = std::make_unique<CachedDir>();
    // The stamp was taken before the listing: a change during it shows as a newer stamp later.
    bool filled = fresh->cache.Fill(hostDir, slot ? &slot->cache : nullptr);
    slot = std::move(fresh);
    if (!filled) {
        Caches().erase(hostDir);
        return nullptr;
    }
    Record(*slot, *dirInfo, ownBefore);
    return &slot->cache;
}

bool KnownAbsent(const std::string& hostDir, const struct stat& dirInfo,
                 const std::string& component) {
    auto it = Caches().find(hostDir);
    // Dot names are not listed: only the host can say whether one is there.
    if (it == Caches().end() || component.empty() || component[0] == '.') {
        return false;
    }
    CachedDir& slot = *it->second;
    if (!SameStamp(slot.mtime, dirInfo.st_mtim) || slot.device != dirInfo.st_dev ||
        slot.inode != dirInfo.st_ino) {
        return false;
    }
    if (slot.racy) {
        // Within the tick of the host's own change the lookups pay for the next listing, as a
        // lookup through CachedDirectory does; once they have, the host is asked.
        if (!slot.own) {
            return false;
        }
        slot.credit += RELIST_CREDIT_PER_LOOKUP;
        if (slot.credit >= slot.cache.Count()) {
            return false;
        }
    }
    return slot.cache.Find(component).empty();
}

bool IsOwnDosName(const std::string& hostName) {
    return std::none_of(hostName.begin(), hostName.end(),
                        [](char c) {
                            return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z');
                        }) &&
           IsValidDosName(hostName);
}

std::string DosNameIn(const std::string& hostDir, const std::string& hostName) {
    // An upper-case 8.3 name in ASCII is always its own DOS name: no need to look at the folder.
    if (IsOwnDosName(hostName)) {
        return hostName;
    }
    if (IsHiddenFromDos(hostName)) {
        return Utf8ToAnsi(hostName); // no alias: only its own spelling reaches it
    }
    DirectoryCache* cache = CachedDirectory(hostDir, nullptr, CacheUse::Lookup);
    std::string dosName = cache != nullptr ? cache->DosNameOf(hostName) : std::string();
    if (dosName.empty() && cache != nullptr) {
        // Made from outside since the cache was stamped, within the same tick.
        cache = CachedDirectory(hostDir, nullptr, CacheUse::Listing);
        dosName = cache != nullptr ? cache->DosNameOf(hostName) : std::string();
    }
    return dosName.empty() ? Utf8ToAnsi(hostName) : dosName;
}

std::string NoteEntryAdded(const std::string& hostPath, bool* existed) {
    auto [parent, name] = SplitPath(hostPath);
    CachedDir* dir = ParentAfterOwnChange(parent);
    return dir != nullptr ? dir->cache.Add(name, existed) : std::string();
}

void NoteEntryRemoved(const std::string& hostPath) {
    ++Table().folderChangeCount;
    auto [parent, name] = SplitPath(hostPath);
    if (CachedDir* dir = ParentAfterOwnChange(parent)) {
        dir->cache.Remove(name);
    }
    Caches().erase(hostPath);
    ReleaseHeldDirectoryAt(hostPath);
}

void NoteEntryRenamed(const std::string& fromHostPath, const std::string& toHostPath) {
    NoteEntryRemoved(fromHostPath);
    NoteEntryAdded(toHostPath);
}

std::string NoteDirectoryMade(const std::string& hostPath) {
    ++Table().folderChangeCount;
    std::string dosName = NoteEntryAdded(hostPath);
    struct stat info {};
    if (stat(hostPath.c_str(), &info) != 0) {
        return dosName;
    }
    std::unique_ptr<CachedDir>& slot = Caches()[hostPath];
    slot = std::make_unique<CachedDir>();
    Record(*slot, info, true);
    return dosName;
}

uint64_t HostChangeCount() {
    return Table().changeCount;
}

uint64_t FolderChangeCount() {
    return Table().folderChangeCount;
}

size_t CachedDirectoryCount() {
    return Caches().size();
}

bool OwnRestampSince(const std::string& hostDir, uint64_t since, struct timespec* mtime) {
    auto it = Caches().find(hostDir);
    if (it == Caches().end() || !it->second->own || it->second->recordedAt <= since) {
        return false;
    }
    *mtime = it->second->mtime;
    return true;
}

void ForgetDirectoryCache(const std::string& hostDir) {
    ++Table().folderChangeCount;
    ++Table().changeCount;
    Caches().erase(hostDir);
    ReleaseHeldDirectoryAt(hostDir);
}

void ForgetDirectoryCaches() {
    ++Table().folderChangeCount;
    ++Table().changeCount;
    Caches().clear();
    ReleaseHeldDirectory();
}

} // namespace host::dos
