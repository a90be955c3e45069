// The program part of a self-extracting image: the DOS header, the configuration block at
// offset 512, the DOS stub behind it, and a placeholder header for the Windows program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qbuild {

constexpr size_t kConfigOffset = 512;
constexpr size_t kConfigSize = 281;
constexpr size_t kStubOffset = kConfigOffset + kConfigSize + 1; // a 0 byte comes between

// Bits of the configuration block's flags byte.
constexpr uint8_t kFlagAutoStart = 0x01;
constexpr uint8_t kFlagOverwriteAll = 0x02;
constexpr uint8_t kFlagCheckWord = 0x04;

// Room in the configuration block's strings, terminator excluded.
constexpr size_t kMaxCaption = 40;
constexpr size_t kMaxLabel = 40;
constexpr size_t kMaxDefaultDir = 65;
constexpr size_t kMaxRunCommand = 126;

struct SfxSettings {
    std::string caption; // CP932 bytes, each string within its limit above
    std::string dir_label;
    std::string default_dir;
    std::string run_command;
    uint8_t flags = 0;
    uint8_t attr_mode = 0;
};

// Everything in front of the archive; the archive offset stored in the block is the size of
// the result, so the archive follows it directly.
std::vector<uint8_t> ProgramPart(const SfxSettings& settings);

} // namespace qbuild
