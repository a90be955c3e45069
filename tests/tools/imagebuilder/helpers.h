// Helpers of the builder's tests: running quorvane-build and the Debian LZH tools, generated
// contents, and reading the parts of an image back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace build_tests {

struct CommandResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs quorvane-build with the arguments (each passed as one word) in the directory `cwd`;
// `env` is prefixed to the command line as NAME=VALUE words.
CommandResult RunBuilder(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::vector<std::string>& env = {});
// Runs a shell command line in `cwd`.
CommandResult RunShell(const std::string& command, const std::filesystem::path& cwd);
std::string ShellQuote(const std::string& word);

// One generated input file of a round trip.
struct Sample {
    const char* file;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> TextLike(size_t size, uint32_t seed);
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
// Bytes of a real program (the builder itself), repeated when it is shorter than size.
std::vector<uint8_t> ProgramBytes(size_t size);
// Random bytes in which a stretch repeats at exactly `distance` bytes back.
std::vector<uint8_t> RepeatAt(size_t distance, uint32_t seed);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

uint16_t Get16(const std::vector<uint8_t>& b, size_t at);
uint32_t Get32(const std::vector<uint8_t>& b, size_t at);

// One level-0 member header as read back from an archive.
struct ParsedMember {
    std::string method; // the five method bytes
    std::string name;
    uint32_t packedSize = 0;
    uint32_t size = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint8_t attribute = 0;
    uint16_t crc = 0;
    size_t dataAt = 0; // file offset of the member's data
};

// Walks the members from `at` to the end byte, checking each header's size and checksum;
// `end` receives the offset behind the end byte.
std::vector<ParsedMember> ParseMembers(const std::vector<uint8_t>& b, size_t at,
                                       size_t* end = nullptr);

} // namespace build_tests
