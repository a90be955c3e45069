/*
 * Reads a host directory into a snapshot in which each name has its ANSI and 8.3 forms worked out
 * once, then matches DOS components against that snapshot without touching the host. The matcher
 * goes from strict to loose, and list order settles ties only between names differing in case.
 */
#include "dos/directory_listing.h"

#include "dos/atomic_file.h"
#include "dos/code_page.h"
#include "dos/dos_names.h"

#include <algorithm>
#include <dirent.h>
#include <memory>

namespace host::dos {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

std::vector<HostEntry> ListEntries(const std::string& hostDir) {
    std::vector<HostEntry> entries;
    std::unique_ptr<DIR, DirCloser> dir(opendir(hostDir.c_str()));
    if (!dir) {
        return entries;
    }
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        // Files still being written (or left by a killed run) are nobody's to see.
        if (name == "." || name == ".." || IsTemporaryName(name)) {
            continue;
        }
        HostEntry item;
        item.ansi = Utf8ToAnsi(name);
        item.shortForm = ShortForm(item.ansi);
        item.sanitizedShort = SanitizedShortForm(item.ansi);
        item.hostName = std::move(name);
        entries.push_back(std::move(item));
    }
    // readdir gives no fixed order; sorting makes the first case-insensitive match below the same
    // on every run.
    std::sort(entries.begin(), entries.end(),
              [](const HostEntry& a, const HostEntry& b) { return a.hostName < b.hostName; });
    return entries;
}

std::string MatchInList(const std::vector<HostEntry>& entries, const std::string& component) {
    for (const HostEntry& entry : entries) {
        if (entry.ansi == component) {
            return entry.hostName;
        }
    }
    // A separate pass, so an exact match later in the list wins: with "README" and "Readme"
    // present, "Readme" finds the second.
    for (const HostEntry& entry : entries) {
        if (EqualsIgnoringCase(entry.ansi, component)) {
            return entry.hostName;
        }
    }
    const HostEntry* shortMatch = nullptr;
    for (const HostEntry& entry : entries) {
        // One test per entry, so matching both forms counts once. "longfilename.text" and
        // "longfile2.text" both cut to "longfile.tex", which therefore finds nothing.
        if (EqualsIgnoringCase(entry.shortForm, component) ||
            EqualsIgnoringCase(entry.sanitizedShort, component)) {
            if (shortMatch != nullptr) {
                return {}; // two entries answer to the name: it names neither
            }
            shortMatch = &entry;
        }
    }
    return shortMatch != nullptr ? shortMatch->hostName : std::string();
}

} // namespace host::dos
