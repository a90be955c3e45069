#include "launcher/image_check.h"

#include "dos/host_file.h"
#include "image_format.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host::launcher {
namespace {

using namespace image_format;

constexpr uint32_t BLOCK_END = CONFIG_OFFSET + CONFIG_SIZE + 1; // the 0 byte behind it included
// The DOS header's fields that say where a Windows program's own header is: a relocation table
// offset of 0x40 or more marks a new-format program, whose header offset is at 0x3C.
constexpr uint32_t DOS_RELOCATION_OFFSET = 0x18;
constexpr uint16_t NEW_FORMAT_RELOCATIONS = 0x40;
constexpr uint32_t DOS_NEW_HEADER_OFFSET = 0x3C;

uint32_t U16At(const char* bytes, uint32_t at) {
    return static_cast<uint8_t>(bytes[at]) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}

uint32_t U32At(const char* bytes, uint32_t at) {
    return U16At(bytes, at) | U16At(bytes, at + 2) << 16;
}

bool Terminated(const char* block, uint16_t field, uint16_t room) {
    return std::memchr(block + field, '\0', room) != nullptr;
}

// Why the first BLOCK_END bytes of a program are no image; empty when they may be one.
const char* BlockProblem(const char* bytes) {
    if (U16At(bytes, DOS_RELOCATION_OFFSET) >= NEW_FORMAT_RELOCATIONS &&
        U32At(bytes, DOS_NEW_HEADER_OFFSET) < BLOCK_END) {
        return "its Windows header lies where the configuration block belongs";
    }
    const char* block = bytes + CONFIG_OFFSET;
    if (block[CONFIG_SIZE] != '\0' || !Terminated(block, CFG_CAPTION, CAPTION_ROOM) ||
        !Terminated(block, CFG_DIR_LABEL, DIR_LABEL_ROOM) ||
        !Terminated(block, CFG_DEFAULT_DIR, DEFAULT_DIR_ROOM) ||
        !Terminated(block, CFG_RUN_COMMAND, RUN_COMMAND_ROOM)) {
        return "no configuration block at 512";
    }
    if (U32At(block, CFG_ARCHIVE_OFFSET) < BLOCK_END) {
        return "no archive behind the program";
    }
    return "";
}

} // namespace

std::string ImageProblem(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        return std::string("cannot read the image: ") + std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "cannot read the image: not a regular file";
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("cannot read the image: ") + std::strerror(errno);
    }
    close(fd);
    char bytes[BLOCK_END] = {};
    const long got = ReadHostFileStart(path, bytes, sizeof bytes);
    if (got < 2 || bytes[0] != 'M' || bytes[1] != 'Z') {
        return "not a DOS or Windows program (it does not start with MZ)";
    }
    const char* problem = got < static_cast<long>(BLOCK_END)
                              ? "too short for the configuration block"
                              : BlockProblem(bytes);
    if (*problem == '\0') {
        return {};
    }
    return std::string("not a self-extracting image of this kind (") + problem + ")";
}

} // namespace host::launcher
