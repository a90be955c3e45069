// int 21h directory search (4Eh, 4Fh). The search takes a host directory's entries from the
// directory cache, under their DOS names (own 8.3 names in upper case, else aliases), keeps the
// DOS view of the matching ones, and hands them out one call at a time.
#include "dos/services.h"
#include "int21.h"

#include "base/machine_tables.h"
#include "dos/attributes.h"
#include "dos/dos_time.h"
#include "fs/cached_directories.h"
#include "fs/dos_names.h"
#include "fs/drives.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <sys/stat.h>

namespace {

struct FoundEntry {
    std::string dosName;
    uint8_t attributes = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
};

struct Search {
    uint32_t id = 0;
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

// Abandoned searches are never announced on DOS; the oldest are forgotten beyond this many.
constexpr size_t MAX_SEARCHES = 16;
constexpr size_t SEARCH_ID_OFFSET = 0; // where the search id sits in DosFindData::reserved

struct SearchTable {
    std::deque<Search> searches;
    uint32_t lastId = 0;
};

SearchTable& Searches() {
    return host::MachineTable<SearchTable>();
}

// One part of an 8.3 pattern against the same part of a name: '*' fills the rest with '?', '?'
// matches any byte or the blank behind the name's end.
bool MatchPart(const std::string& pattern, const std::string& part, size_t width) {
    std::string expanded;
    for (char c : pattern) {
        if (c == '*') {
            expanded.append(width > expanded.size() ? width - expanded.size() : 0, '?');
            break;
        }
        expanded += c;
    }
    expanded.resize(std::max(expanded.size(), width), ' ');
    std::string padded = part;
    padded.resize(std::max(padded.size(), expanded.size()), ' ');
    if (padded.size() > expanded.size()) {
        return false;
    }
    for (size_t i = 0; i < expanded.size(); ++i) {
        if (expanded[i] != '?' &&
            host::dos::FoldAscii(expanded[i]) != host::dos::FoldAscii(padded[i])) {
            return false;
        }
    }
    return true;
}

void SplitName(const std::string& name, std::string* base, std::string* extension) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name == "." || name == "..") {
        *base = name;
        extension->clear();
        return;
    }
    *base = name.substr(0, dot);
    *extension = name.substr(dot + 1);
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
    std::string patternBase, patternExt, nameBase, nameExt;
    SplitName(pattern, &patternBase, &patternExt);
    SplitName(name, &nameBase, &nameExt);
    return MatchPart(patternBase, nameBase, 8) && MatchPart(patternExt, nameExt, 3);
}

bool Wanted(uint8_t attributes, uint16_t requested) {
    uint8_t special = attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_DIRECTORY);
    return (special & ~requested) == 0;
}

FoundEntry Describe(const std::string& dosName, const std::string& hostPath,
                    const struct stat& info) {
    FoundEntry found;
    found.dosName = dosName;
    found.attributes = static_cast<uint8_t>(host::dos::AttributesOf(hostPath, info));
    host::dos::ToDosStamp(info.st_mtime, &found.date, &found.time);
    found.size = S_ISDIR(info.st_mode) ? 0
                 : info.st_size > static_cast<off_t>(UINT32_MAX)
                     ? UINT32_MAX
                     : static_cast<uint32_t>(info.st_size);
    return found;
}

void Fill(DosFindData* data, uint32_t id, const FoundEntry& found) {
    std::memset(data, 0, sizeof *data);
    std::memcpy(data->reserved + SEARCH_ID_OFFSET, &id, sizeof id);
    data->attributes = found.attributes;
    data->time = found.time;
    data->date = found.date;
    data->size = found.size;
    found.dosName.copy(data->name, sizeof data->name - 1);
}

uint16_t Deliver(Search& search, DosFindData* data) {
    if (search.next >= search.entries.size()) {
        return DOSERR_NO_MORE_FILES;
    }
    Fill(data, search.id, search.entries[search.next++]);
    return 0;
}

} // namespace

// Find first (4Eh): wildcards only in the last component; directories, hidden and system
// entries only when the attributes ask for them; entries that are neither files nor directories
// (devices, sockets) and links leading off the drive are never listed.
uint16_t host::dos::service::FindFirst(const char* pattern, uint16_t attributes,
                                       DosFindData* data) {
    std::string text = pattern;
    size_t cut = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (host::dos::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == '\\' || text[i] == '/' || (i == 1 && text[i] == ':')) {
            cut = i;
        }
    }
    std::string directory = cut == std::string::npos ? "" : text.substr(0, cut + 1);
    std::string namePattern = cut == std::string::npos ? text : text.substr(cut + 1);
    if (namePattern.empty()) {
        return DOSERR_FILE_NOT_FOUND;
    }
    host::dos::ResolvedPath resolved;
    if (uint16_t error = host::dos::Resolve(directory.empty() ? "." : directory, &resolved)) {
        return error;
    }
    struct stat dirInfo {};
    if (stat(resolved.hostPath.c_str(), &dirInfo) != 0 || !S_ISDIR(dirInfo.st_mode)) {
        return DOSERR_PATH_NOT_FOUND;
    }

    Search search;
    if (!resolved.components.empty() && (attributes & DOS_ATTR_DIRECTORY) != 0) {
        for (const char* dots : {".", ".."}) {
            if (MatchesPattern(namePattern, dots)) {
                struct stat info {};
                std::string hostPath = resolved.hostPath + "/" + dots;
                if (stat(hostPath.c_str(), &info) == 0) {
                    search.entries.push_back(Describe(dots, hostPath, info));
                }
            }
        }
    }
    host::dos::DirectoryCache* cache =
        host::dos::CachedDirectory(resolved.hostPath, &dirInfo, host::dos::CacheUse::Listing);
    std::vector<host::dos::DirectoryCache::Listed> all;
    if (cache != nullptr) {
        all = cache->List();
    }
    for (const host::dos::DirectoryCache::Listed& entry : all) {
        const std::string& dosName = entry.dosName;
        if (!MatchesPattern(namePattern, dosName)) {
            continue;
        }
        std::string hostPath =
            host::dos::FollowInsideDrive(resolved.hostPath + "/" + entry.hostName, *resolved.drive);
        struct stat info {};
        if (hostPath.empty() || stat(hostPath.c_str(), &info) != 0 ||
            (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
            continue;
        }
        FoundEntry found = Describe(dosName, hostPath, info);
        if (Wanted(found.attributes, attributes)) {
            search.entries.push_back(std::move(found));
        }
    }
    if (search.entries.empty()) {
        return DOSERR_FILE_NOT_FOUND;
    }
    SearchTable& table = Searches();
    search.id = ++table.lastId;
    if (table.searches.size() >= MAX_SEARCHES) {
        table.searches.pop_front();
    }
    table.searches.push_back(std::move(search));
    return Deliver(table.searches.back(), data);
}

// Find next (4Fh): the search is the one whose state the data carries.
uint16_t host::dos::service::FindNext(DosFindData* data) {
    uint32_t id = 0;
    std::memcpy(&id, data->reserved + SEARCH_ID_OFFSET, sizeof id);
    for (Search& search : Searches().searches) {
        if (search.id == id) {
            return Deliver(search, data);
        }
    }
    return DOSERR_NO_MORE_FILES;
}
