// One host directory as the machine sees it: its entries with their folded names and DOS names
// in hash tables, listed once and then kept current by the host's own changes, so that resolving
// a name costs O(1) however large the directory is. The same tables give every entry its DOS
// name: its own name in upper case when that is a valid 8.3 name, else an alias ("FOLDER~1",
// "ARCHIV~1.GZ") with the lowest number free in the directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace host::dos {

class DirectoryCache {
  public:
    struct Listed {
        std::string hostName; // UTF-8, as the host has it
        std::string dosName;  // 8.3, ANSI, upper case
    };

    // Lists the host directory afresh; false (and empty) when it cannot be read. Entries that
    // were in the previous listing keep the DOS names they had there (when still free), so that
    // a name the program was given stays valid while others come and go in the directory.
    bool Fill(const std::string& hostDir, const DirectoryCache* previous = nullptr);
    // Forgets every entry: a directory known to be empty.
    void Clear();
    // The host name a DOS component (ANSI) names: the same name, else one equal ignoring ASCII
    // case, else the entry whose DOS name it is, else the only entry whose name cut to 8.3 it is
    // (the way the program itself shortens names). Empty when none.
    std::string Find(const std::string& component) const;
    // The DOS name of a host entry; empty when the cache does not hold it.
    std::string DosNameOf(const std::string& hostName) const;
    // The host made or removed an entry of this name. Add returns the entry's DOS name and says
    // through *existed whether the cache held that name already (a file that replaced one).
    std::string Add(const std::string& hostName, bool* existed = nullptr);
    void Remove(const std::string& hostName);
    // Every entry the directory shows, by host name; the host's own hidden names left out.
    std::vector<Listed> List() const;
    // How many entries the cache holds.
    size_t Count() const;

  private:
    struct Entry {
        uint32_t offset = 0;    // in names_: the host name, the ANSI name, the DOS name
        uint8_t hostLength = 0; // host names are at most 255 bytes, their ANSI form no longer
        uint8_t ansiLength = 0; // 0: the ANSI name is the host name
        uint8_t dosLength = 0;  // 0: the DOS name is the ANSI name folded
        uint8_t flags = 0;
    };
    // One open-addressing table of entry numbers + 1 (0 free, TOMBSTONE removed).
    struct Table {
        std::vector<uint32_t> slots;
        uint32_t used = 0; // live and removed slots
    };

    std::string_view HostName(const Entry& entry) const;
    std::string_view AnsiName(const Entry& entry) const;
    std::string DosName(const Entry& entry) const;
    bool DosNameEquals(const Entry& entry, std::string_view folded) const;
    // A host name's ANSI form, that folded and its hash: worked out once per name added.
    struct Forms {
        std::string ansi;
        std::string folded;
        uint32_t hash = 0;
    };
    static Forms FormsOf(const std::string& hostName);
    // Appends the entry for a name without a DOS name yet; its number.
    uint32_t Insert(const std::string& hostName, const Forms& forms);
    void SetDosName(uint32_t index, const std::string& dosName);
    // The lowest free alias of the entry's stem.
    std::string FreeAlias(uint32_t index);
    void Put(Table& table, uint32_t hash, uint32_t index);
    void Drop(Table& table, uint32_t hash, uint32_t index);
    void Grow(Table& table, bool byDosName);
    template <typename Visit>
    void Probe(const Table& table, uint32_t hash, Visit visit) const;
    int32_t FindByDosName(std::string_view folded) const;
    int32_t FindHostName(const std::string& hostName) const;
    int32_t FindHostName(const std::string& hostName, uint32_t foldedHash) const;
    std::vector<std::string> LegacyKeys(uint32_t index) const;

    std::vector<Entry> entries_;
    size_t live_ = 0; // entries not removed
    std::string names_;
    Table byFolded_;  // the folded ANSI name of every entry
    Table byDosName_; // the DOS names that are not the folded name itself (aliases)
    // Names cut to 8.3 as the program cuts them, for long names only: the entry, or AMBIGUOUS.
    std::unordered_map<std::string, uint32_t> legacy_;
    // Per alias stem ("FOLDER~1"), the lowest number that may be free.
    std::unordered_map<std::string, unsigned> nextAlias_;
};

// True for a host name that begins with a dot (".bashrc", ".ssh", the host's temporaries): DOS
// had no such names, so the machine lists none, gives none an alias and matches none by case or
// by a short name; only a DOS name spelled exactly like it reaches it.
bool IsHiddenFromDos(std::string_view hostName);

} // namespace host::dos
