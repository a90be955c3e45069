#include "dos/attributes.h"

#include "fs/drives.h"
#include "int21.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sys/xattr.h>

namespace host::dos {
namespace {

constexpr const char XATTR_NAME[] = "user.DOSATTRIB";

// The text form "0x20" that other DOS-on-POSIX layers share; other forms are ignored.
bool ParseStored(const char* value, ssize_t length, uint16_t* attributes) {
    if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
        return false;
    }
    std::string text(value + 2, static_cast<size_t>(length - 2));
    char* end = nullptr;
    unsigned long bits = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str()) {
        return false;
    }
    *attributes = static_cast<uint16_t>(bits & 0xFF);
    return true;
}

// "0x21": the form the attribute is kept in. Written for every file created, so without printf.
std::string Format(uint16_t attributes) {
    char digits[4];
    auto end =
        std::to_chars(digits, digits + sizeof digits, attributes & STORABLE_ATTRIBUTES, 16).ptr;
    return "0x" + std::string(digits, end);
}

} // namespace

bool IsReadOnlyFile(const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

uint16_t AttributesOf(const std::string& hostPath, const struct stat& info) {
    uint16_t stored = 0;
    char value[32];
    ssize_t length = getxattr(hostPath.c_str(), XATTR_NAME, value, sizeof value - 1);
    if (length > 0) {
        value[length] = '\0';
        if (!ParseStored(value, length, &stored)) {
            stored = 0;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        return static_cast<uint16_t>((stored & STORABLE_ATTRIBUTES) | DOS_ATTR_DIRECTORY);
    }
    uint16_t bits = stored & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE);
    if (IsReadOnlyFile(info)) {
        bits |= DOS_ATTR_READONLY;
    }
    return bits;
}

void StoreAttributes(const std::string& hostPath, uint16_t attributes) {
    std::string text = Format(attributes);
    setxattr(hostPath.c_str(), XATTR_NAME, text.data(), text.size(), 0);
}

void StoreAttributes(int fd, uint16_t attributes) {
    std::string text = Format(attributes);
    fsetxattr(fd, XATTR_NAME, text.data(), text.size(), 0);
}

mode_t FileModeFor(mode_t current, bool readOnly) {
    mode_t permissions = current & 07777;
    if (readOnly) {
        return permissions & ~static_cast<mode_t>(0222);
    }
    // Write permission back as a new file would have it, the owner's at least.
    return permissions | 0200 | (CreationMask() & 0222);
}

} // namespace host::dos
