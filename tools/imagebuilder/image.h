// The program part of a self-extracting image: the DOS header, the configuration block at
// offset 512, the DOS stub behind it, and a placeholder header for the Windows program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image_format.h"

namespace qbuild {

// Where the DOS stub starts: behind the configuration block and the 0 byte after it.
constexpr size_t STUB_OFFSET = image_format::CONFIG_OFFSET + image_format::CONFIG_SIZE + 1;

// Room in the configuration block's strings, terminator excluded.
constexpr size_t MAX_CAPTION = image_format::CAPTION_ROOM - 1;
constexpr size_t MAX_LABEL = image_format::DIR_LABEL_ROOM - 1;
constexpr size_t MAX_DEFAULT_DIR = image_format::DEFAULT_DIR_ROOM - 1;
constexpr size_t MAX_RUN_COMMAND = image_format::RUN_COMMAND_ROOM - 1;

struct SfxSettings {
    std::string caption; // CP932 bytes, each string within its limit above
    std::string dirLabel;
    std::string defaultDir;
    std::string runCommand;
    uint8_t flags = 0; // image_format::SFX_ bits
    uint8_t attrMode = 0;
};

// Everything in front of the archive; the archive offset stored in the block is the size of
// the result, so the archive follows it directly.
std::vector<uint8_t> ProgramPart(const SfxSettings& settings);

} // namespace qbuild
