// The members to store: files and directories named on the command line, walked in full, with
// their DOS names, time stamps and attributes, in a fixed order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qbuild {

// The longest stored name: the runtime expands member names in a 68-byte buffer.
constexpr size_t MAX_STORED_NAME = 67;
// Larger members are beyond what the runtime's stored copy handles (a signed 32-bit count).
constexpr uint64_t MAX_MEMBER_SIZE = 0x7FFFFFFF;

struct InputEntry {
    std::filesystem::path host; // where the bytes are read from
    std::string shown;          // the host path as the user wrote it, for messages
    std::string name;           // stored name: CP932, '\' separators; directories end in '\'
    bool directory = false;
    uint64_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint8_t attribute = 0;
};

// Walks the arguments (relative ones from baseDir when it is not empty). A relative argument
// keeps its path as the stored name, "." components dropped; an absolute one, or one that
// climbs with "..", is stored under its last component; "." itself stores the contents of the
// directory at the top. The result is sorted by stored name, so every directory comes before
// what it holds. Throws BuildError for unreadable inputs, names that clash once cut to 8.3,
// names too long for the runtime, and files too large.
// The file `exclude` (the output being written) is left out wherever it is met. A modification
// time later than newestStamp is stamped as newestStamp (SOURCE_DATE_EPOCH).
std::vector<InputEntry> CollectInputs(const std::vector<std::string>& args,
                                      const std::filesystem::path& baseDir,
                                      const std::filesystem::path& exclude,
                                      std::optional<int64_t> newestStamp = std::nullopt);

// The value of SOURCE_DATE_EPOCH (null when unset): whole seconds since 1970-01-01 UTC, the
// newest stamp a reproducible build may carry. Throws BuildError(EXIT_USAGE) for any other text.
std::optional<int64_t> SourceDateEpoch(const char* value);

// DOS packed date and time (local time, 2-second steps), clamped to 1980-01-01 .. 2107-12-31.
void ToDosStamp(int64_t unixSeconds, uint16_t& dosTime, uint16_t& dosDate);

} // namespace qbuild
