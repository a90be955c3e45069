// The entries of a host directory with the DOS names they answer to.
#pragma once

#include <string>
#include <vector>

namespace host::dos {

struct HostEntry {
    std::string hostName;       // as the host file system has it (UTF-8)
    std::string ansi;           // the same name in the ANSI code page
    std::string shortForm;      // ansi cut to 8.3
    std::string sanitizedShort; // ansi cut to 8.3 with forbidden bytes replaced by '_'
};

// Every entry except "." and "..", sorted by host name; empty when the directory cannot be read.
std::vector<HostEntry> ListEntries(const std::string& hostDir);

// The host name of the entry that component names: the same ANSI name, else the first one equal
// ignoring ASCII case, else the only one whose 8.3 form equals it ignoring case. Empty when none.
std::string MatchInList(const std::vector<HostEntry>& entries, const std::string& component);

} // namespace host::dos
