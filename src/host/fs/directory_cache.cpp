/*
 * Keeps the entries of one host directory in memory and gives each a DOS name, so that lookups in
 * either spelling need no directory read. Fill or Add puts an entry in through Insert, which files
 * it under its folded ANSI name, and SetDosName then settles its DOS name, with FreeAlias
 * supplying one when the entry's own name will not do. All spellings lie in one string, names_,
 * and two open-addressed tables hold entry numbers that lead to them. Entry numbers stay fixed
 * until Clear: Remove only flags an entry and takes it out of the tables.
 */
#include "fs/directory_cache.h"

#include "base/code_page.h"
#include "fs/dos_names.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace host::dos {
namespace {

// A table slot holds an entry number plus one, so 0 can mean a slot that was never used; this
// value marks one whose entry was dropped.
constexpr uint32_t TOMBSTONE = UINT32_MAX;
// Stored in legacy_ in place of an entry number when several entries cut to the same key.
constexpr uint32_t AMBIGUOUS = UINT32_MAX;
// Table sizes must be powers of two, because probing wraps with size - 1 as a mask; Grow only
// doubles from here.
constexpr uint32_t FIRST_TABLE_SIZE = 16;

constexpr uint8_t FLAG_REMOVED = 1;
constexpr uint8_t FLAG_NEEDS_ALIAS = 2; // set while a listing waits to give aliases

// 32-bit FNV-1a. The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
// Callers must pass folded text, or names differing only in case would land in different probe
// chains.
uint32_t HashOf(std::string_view folded) {
    uint32_t hash = 2166136261u;
    for (char c : folded) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return hash;
}

// True when the ANSI name is the host name's own form in the code page (no byte kept as is).
bool Converts(const std::string& hostName, const std::string& ansi) {
    bool ascii = std::none_of(ansi.begin(), ansi.end(),
                              [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // A pure ASCII name that is unchanged needs no conversion back. Any other must survive the
    // round trip; one that does not is given an alias.
    return (ascii && ansi == hostName) || AnsiToUtf8(ansi) == hostName;
}

// Closes the directory on every way out of Fill; unique_ptr does not call it for a null handle.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

bool IsHiddenFromDos(std::string_view hostName) {
    return !hostName.empty() && hostName[0] == '.';
}

// The view points into names_, so it is valid only until the next append there; callers that go on
// to SetDosName copy it first.
std::string_view DirectoryCache::HostName(const Entry& entry) const {
    return std::string_view(names_).substr(entry.offset, entry.hostLength);
}

std::string_view DirectoryCache::AnsiName(const Entry& entry) const {
    // Length 0 means the ANSI form equals the host name and was not stored a second time.
    if (entry.ansiLength == 0) {
        return HostName(entry);
    }
    return std::string_view(names_).substr(entry.offset + entry.hostLength, entry.ansiLength);
}

std::string DirectoryCache::DosName(const Entry& entry) const {
    // Length 0 means no separate DOS name is stored: it is the folded ANSI name.
    if (entry.dosLength == 0) {
        return FoldName(std::string(AnsiName(entry)));
    }
    return names_.substr(entry.offset + entry.hostLength + entry.ansiLength, entry.dosLength);
}

// The name passed in must already be folded, since a stored DOS name is compared byte for byte.
bool DirectoryCache::DosNameEquals(const Entry& entry, std::string_view folded) const {
    if (entry.dosLength == 0) {
        return EqualsIgnoringCase(AnsiName(entry), folded);
    }
    return std::string_view(names_).substr(entry.offset + entry.hostLength + entry.ansiLength,
                                           entry.dosLength) == folded;
}

// Calls visit with each entry number in the hash's chain until visit returns false or a never-used
// slot ends the chain. Different hashes can share a chain, so visit must compare the names itself.
template <typename Visit>
void DirectoryCache::Probe(const Table& table, uint32_t hash, Visit visit) const {
    // A new or cleared cache has tables without slots, and the mask below would then be taken from
    // size 0.
    if (table.slots.empty()) {
        return;
    }
    uint32_t mask = static_cast<uint32_t>(table.slots.size() - 1);
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        uint32_t slot = table.slots[i];
        if (slot == 0) {
            return;
        }
        if (slot != TOMBSTONE && !visit(slot - 1)) {
            return;
        }
    }
}

// Rebuilds a table from entries_, which drops its tombstones. Only live keys count towards the
// size: 13 keys need at least 26 slots, so 16 doubles to 32, while a table full of tombstones may
// keep its size or shrink.
void DirectoryCache::Grow(Table& table, bool byDosName) {
    uint32_t size = FIRST_TABLE_SIZE;
    uint32_t keys = 0;
    for (const Entry& entry : entries_) {
        keys += (entry.flags & FLAG_REMOVED) == 0 && (!byDosName || entry.dosLength != 0) ? 1 : 0;
    }
    while (size < keys * 2) {
        size *= 2;
    }
    table.slots.assign(size, 0);
    table.used = 0;
    for (uint32_t index = 0; index < entries_.size(); ++index) {
        const Entry& entry = entries_[index];
        if ((entry.flags & FLAG_REMOVED) != 0 || (byDosName && entry.dosLength == 0)) {
            continue;
        }
        std::string key = byDosName ? DosName(entry) : FoldName(std::string(AnsiName(entry)));
        Put(table, HashOf(key), index);
    }
}

// The entry must already be in entries_, with its DOS name set when the table is byDosName_,
// because Grow re-adds from there. With 16 slots the 12th key still fits (48 > 48 is false) and
// the 13th grows the table (52 > 48). The Put calls inside Grow cannot grow again, as at most half
// the slots get used.
void DirectoryCache::Put(Table& table, uint32_t hash, uint32_t index) {
    // Linear probing stays short up to three quarters in use; Grow leaves at most half.
    if ((table.used + 1) * 4 > table.slots.size() * 3) {
        Grow(table, &table == &byDosName_);
    }
    uint32_t mask = static_cast<uint32_t>(table.slots.size() - 1);
    uint32_t i = hash & mask;
    while (table.slots[i] != 0 && table.slots[i] != TOMBSTONE) {
        if (table.slots[i] == index + 1) {
            return; // already there (Grow re-added it)
        }
        i = (i + 1) & mask;
    }
    // A reused tombstone is already counted in used, which covers every slot that is not 0. That
    // count keeps some slots at 0, and the probe loops need one to end.
    if (table.slots[i] == 0) {
        ++table.used;
    }
    table.slots[i] = index + 1;
}

void DirectoryCache::Drop(Table& table, uint32_t hash, uint32_t index) {
    if (table.slots.empty()) {
        return;
    }
    uint32_t mask = static_cast<uint32_t>(table.slots.size() - 1);
    for (uint32_t i = hash & mask; table.slots[i] != 0; i = (i + 1) & mask) {
        if (table.slots[i] == index + 1) {
            // Writing 0 here would cut the chain and hide entries that were placed further along
            // it.
            table.slots[i] = TOMBSTONE;
            return;
        }
    }
}

void DirectoryCache::Clear() {
    entries_.clear();
    live_ = 0;
    names_.clear();
    byFolded_ = Table();
    byDosName_ = Table();
    legacy_.clear();
    nextAlias_.clear();
}

// The cut-down spellings by which a long name can also be found. A form equal to the folded name
// is left out, since byFolded_ already finds it.
std::vector<std::string> DirectoryCache::LegacyKeys(uint32_t index) const {
    std::string ansi(AnsiName(entries_[index]));
    std::vector<std::string> keys;
    if (IsValidDosName(ansi)) {
        return keys; // an 8.3 name cuts to itself
    }
    std::string folded = FoldName(ansi);
    for (std::string form : {ShortForm(ansi), SanitizedShortForm(ansi)}) {
        form = FoldName(form);
        if (form != folded && std::find(keys.begin(), keys.end(), form) == keys.end()) {
            keys.push_back(form);
        }
    }
    return keys;
}

DirectoryCache::Forms DirectoryCache::FormsOf(const std::string& hostName) {
    Forms forms;
    forms.ansi = Utf8ToAnsi(hostName);
    forms.folded = FoldName(forms.ansi);
    forms.hash = HashOf(forms.folded);
    return forms;
}

// Does not look for duplicates: Add checks first, and Fill relies on the directory's names being
// distinct. The entry still has to go through SetDosName.
uint32_t DirectoryCache::Insert(const std::string& hostName, const Forms& forms) {
    const std::string& ansi = forms.ansi;
    Entry entry;
    entry.offset = static_cast<uint32_t>(names_.size());
    entry.hostLength = static_cast<uint8_t>(std::min<size_t>(hostName.size(), UINT8_MAX));
    names_ += hostName;
    if (ansi != hostName) {
        entry.ansiLength = static_cast<uint8_t>(std::min<size_t>(ansi.size(), UINT8_MAX));
        names_ += ansi;
    }
    uint32_t index = static_cast<uint32_t>(entries_.size());
    entries_.push_back(entry);
    ++live_;
    Put(byFolded_, forms.hash, index);
    bool validDosName = IsValidDosName(ansi);
    if (!validDosName) { // an 8.3 name cuts to itself: it has no such keys
        for (const std::string& key : LegacyKeys(index)) {
            auto [it, added] = legacy_.emplace(key, index);
            if (!added) {
                // Neither entry may answer for a shared key, and the mark stays even after one of
                // them is removed.
                it->second = AMBIGUOUS;
            }
        }
    }
    bool valid = validDosName && Converts(hostName, ansi);
    if (!valid) {
        // While this flag is set, FindByDosName does not take the entry's folded name as a DOS
        // name in use.
        entries_[index].flags |= FLAG_NEEDS_ALIAS;
    }
    return index;
}

void DirectoryCache::SetDosName(uint32_t index, const std::string& dosName) {
    Entry& entry = entries_[index];
    entry.flags &= static_cast<uint8_t>(~FLAG_NEEDS_ALIAS);
    if (dosName == FoldName(std::string(AnsiName(entry)))) {
        return; // found through byFolded_, as most names are: no second key
    }
    // The entry's names move to the end of names_, the DOS name behind them.
    std::string ownNames = names_.substr(entry.offset, entry.hostLength + entry.ansiLength);
    // One offset serves all three spellings, so they must be adjacent. A 13-byte host name with no
    // separate ANSI form has its DOS name at offset + 13. The old bytes stay unused in names_.
    entry.offset = static_cast<uint32_t>(names_.size());
    names_ += ownNames;
    names_ += dosName;
    entry.dosLength = static_cast<uint8_t>(dosName.size());
    Put(byDosName_, HashOf(dosName), index);
}

// Returns the entry number, or -1 when the DOS name is free.
int32_t DirectoryCache::FindByDosName(std::string_view folded) const {
    int32_t found = -1;
    uint32_t hash = HashOf(folded);
    // A DOS name that is the folded name itself has no key of its own in byDosName_.
    Probe(byFolded_, hash, [&](uint32_t index) {
        const Entry& entry = entries_[index];
        if (entry.dosLength == 0 && (entry.flags & FLAG_NEEDS_ALIAS) == 0 &&
            EqualsIgnoringCase(AnsiName(entry), folded)) {
            found = static_cast<int32_t>(index);
            return false;
        }
        return true;
    });
    if (found >= 0) {
        return found;
    }
    Probe(byDosName_, hash, [&](uint32_t index) {
        if (DosNameEquals(entries_[index], folded)) {
            found = static_cast<int32_t>(index);
            return false;
        }
        return true;
    });
    return found;
}

int32_t DirectoryCache::FindHostName(const std::string& hostName) const {
    return FindHostName(hostName, HashOf(FoldName(Utf8ToAnsi(hostName))));
}

// The chain is that of the folded name but the comparison is exact, so names that differ only in
// case remain separate entries.
int32_t DirectoryCache::FindHostName(const std::string& hostName, uint32_t foldedHash) const {
    int32_t found = -1;
    Probe(byFolded_, foldedHash, [&](uint32_t index) {
        if (HostName(entries_[index]) == hostName) {
            found = static_cast<int32_t>(index);
            return false;
        }
        return true;
    });
    return found;
}

std::string DirectoryCache::FreeAlias(uint32_t index) {
    AliasStem stem = AliasStemOf(std::string(HostName(entries_[index])));
    std::string key = AliasName(stem, 1);
    // Remembers per stem where to go on, so many names with one stem do not each try every number
    // from 1. Once number 1 is given out, the next search starts at 2.
    unsigned& next = nextAlias_.emplace(key, 1).first->second;
    for (unsigned number = next;; ++number) {
        std::string alias = AliasName(stem, number);
        if (FindByDosName(alias) < 0) {
            next = number + 1;
            return alias;
        }
    }
}

// On failure the cache is left empty. previous must be a different object, because Clear has
// already emptied this one.
bool DirectoryCache::Fill(const std::string& hostDir, const DirectoryCache* previous) {
    Clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir(hostDir.c_str()));
    if (!dir) {
        return false;
    }
    std::vector<uint32_t> pending; // valid names in lower case, then names needing an alias
    while (const dirent* item = readdir(dir.get())) {
        std::string name = item->d_name;
        if (IsHiddenFromDos(name)) {
            continue; // ".", "..", the host's temporaries and every other dot entry
        }
        uint32_t index = Insert(name, FormsOf(name));
        const Entry& entry = entries_[index];
        if ((entry.flags & FLAG_NEEDS_ALIAS) != 0) {
            pending.push_back(index);
            continue;
        }
        std::string ansi(AnsiName(entry));
        if (FoldName(ansi) == ansi) {
            SetDosName(index, ansi); // an upper-case 8.3 name is always its own DOS name
        } else {
            // Held back until the whole directory is read: an upper-case twin may still come and
            // has the first right to the name.
            entries_[index].flags |= FLAG_NEEDS_ALIAS;
            pending.push_back(index);
        }
    }
    // The rest in host-name order, so that the same directory gives the same aliases: first the
    // valid names whose upper-case form is free, then aliases for everything left.
    std::sort(pending.begin(), pending.end(), [this](uint32_t a, uint32_t b) {
        return HostName(entries_[a]) < HostName(entries_[b]);
    });
    // Names given before are kept where still free, so re-reading a directory does not change the
    // DOS names of files that stayed.
    if (previous != nullptr) {
        std::vector<uint32_t> unnamed;
        for (uint32_t index : pending) {
            std::string dosName = previous->DosNameOf(std::string(HostName(entries_[index])));
            if (!dosName.empty() && FindByDosName(dosName) < 0) {
                SetDosName(index, dosName);
            } else {
                unnamed.push_back(index);
            }
        }
        pending = std::move(unnamed);
    }
    std::vector<uint32_t> aliased;
    for (uint32_t index : pending) {
        std::string ansi(AnsiName(entries_[index]));
        std::string hostName(HostName(entries_[index]));
        if (Converts(hostName, ansi) && IsValidDosName(ansi) && FindByDosName(FoldName(ansi)) < 0) {
            SetDosName(index, FoldName(ansi));
        } else {
            aliased.push_back(index);
        }
    }
    // Aliases come last, so that a generated one cannot take a name that a valid entry could have
    // had.
    for (uint32_t index : aliased) {
        SetDosName(index, FreeAlias(index));
    }
    return true;
}

// Returns the entry's DOS name, the one it already has if it is present. A hidden name gives an
// empty string and leaves *existed untouched.
std::string DirectoryCache::Add(const std::string& hostName, bool* existed) {
    if (IsHiddenFromDos(hostName)) {
        return {};
    }
    Forms forms = FormsOf(hostName);
    int32_t existing = FindHostName(hostName, forms.hash);
    if (existed != nullptr) {
        *existed = existing >= 0;
    }
    if (existing >= 0) {
        return DosName(entries_[static_cast<uint32_t>(existing)]);
    }
    uint32_t index = Insert(hostName, forms);
    const std::string& ansi = forms.ansi;
    const std::string& folded = forms.folded;
    bool valid = (entries_[index].flags & FLAG_NEEDS_ALIAS) == 0;
    entries_[index].flags |= FLAG_NEEDS_ALIAS; // not named yet: it must not find itself
    int32_t holder = valid ? FindByDosName(folded) : -1;
    if (holder >= 0 && ansi == folded) {
        // An upper-case 8.3 name is always its own DOS name, as in a listing: the lower-case
        // twin that held it takes an alias.
        auto twin = static_cast<uint32_t>(holder);
        // With the flag set, the twin's folded name no longer counts as taken. Its DOS name
        // changes here.
        entries_[twin].flags |= FLAG_NEEDS_ALIAS;
        SetDosName(twin, FreeAlias(twin));
        holder = -1;
    }
    std::string dosName = valid && holder < 0 ? folded : FreeAlias(index);
    SetDosName(index, dosName);
    return dosName;
}

// The keys are worked out from the entry's names, so they are dropped with the spellings it was
// stored under. The entry and its text stay in place, as the tables refer to entries by number.
void DirectoryCache::Remove(const std::string& hostName) {
    int32_t found = FindHostName(hostName);
    if (found < 0) {
        return;
    }
    auto index = static_cast<uint32_t>(found);
    Entry& entry = entries_[index];
    std::string dosName = DosName(entry);
    Drop(byFolded_, HashOf(FoldName(std::string(AnsiName(entry)))), index);
    if (entry.dosLength != 0) {
        Drop(byDosName_, HashOf(dosName), index);
    }
    for (const std::string& key : LegacyKeys(index)) {
        auto it = legacy_.find(key);
        if (it != legacy_.end() && it->second == index) {
            legacy_.erase(it);
        }
    }
    if (entry.dosLength != 0) {
        // With 1, 2 and 3 given out and 2 removed, the next search starts from 1 again and finds
        // 2.
        nextAlias_.erase(AliasName(AliasStemOf(hostName), 1)); // its number is free again
    }
    entry.flags |= FLAG_REMOVED;
    --live_;
}

// Tries the exact ANSI spelling, then one that differs in case, then a DOS name, and last an
// unambiguous cut-down form; returns the host name, or empty. Real names thus win over aliases.
std::string DirectoryCache::Find(const std::string& component) const {
    std::string folded = FoldName(component);
    int32_t exact = -1;
    int32_t caseless = -1;
    Probe(byFolded_, HashOf(folded), [&](uint32_t index) {
        std::string_view ansi = AnsiName(entries_[index]);
        if (ansi == component) {
            exact = static_cast<int32_t>(index);
            return false;
        }
        // Among several caseless matches the smallest host name wins, so the answer does not
        // depend on the order of the slots.
        if (EqualsIgnoringCase(ansi, folded) &&
            (caseless < 0 ||
             HostName(entries_[index]) < HostName(entries_[static_cast<uint32_t>(caseless)]))) {
            caseless = static_cast<int32_t>(index);
        }
        return true;
    });
    int32_t found = exact >= 0 ? exact : caseless >= 0 ? caseless : FindByDosName(folded);
    if (found < 0) {
        auto it = legacy_.find(folded);
        if (it == legacy_.end() || it->second == AMBIGUOUS) {
            return {};
        }
        found = static_cast<int32_t>(it->second);
    }
    return std::string(HostName(entries_[static_cast<uint32_t>(found)]));
}

std::string DirectoryCache::DosNameOf(const std::string& hostName) const {
    int32_t found = FindHostName(hostName);
    return found < 0 ? std::string() : DosName(entries_[static_cast<uint32_t>(found)]);
}

// Live entries only; entries_ still holds the removed ones.
size_t DirectoryCache::Count() const {
    return live_;
}

std::vector<DirectoryCache::Listed> DirectoryCache::List() const {
    std::vector<Listed> listed;
    for (const Entry& entry : entries_) {
        if ((entry.flags & FLAG_REMOVED) == 0) {
            listed.push_back({std::string(HostName(entry)), DosName(entry)});
        }
    }
    // entries_ is in the order of reading and adding, so sorting makes the listing's order
    // repeatable.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return a.hostName < b.hostName; });
    return listed;
}

} // namespace host::dos
