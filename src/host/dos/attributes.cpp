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
// Bits a regular file shows when the extended attribute is missing: what a file DOS has just
// written carries.
constexpr uint16_t DEFAULT_FILE_BITS = DOS_ATTR_ARCHIVE;

// The stored text: "0x20" (the form other DOS-on-POSIX layers share), optionally followed by
// " 5a217a2f 1735732800": a raw DOS date and time, and the host time they were applied as.
struct Stored {
    uint16_t attributes = 0;
    bool hasStamp = false;
    uint16_t date = 0;
    uint16_t time = 0;
    long long applied = 0;
};

bool Parse(const char* value, ssize_t length, Stored* stored) {
    if (length < 3 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) {
        return false;
    }
    const char* end = value + length;
    unsigned bits = 0;
    auto [next, error] = std::from_chars(value + 2, end, bits, 16);
    if (error != std::errc() || next == value + 2) {
        return false;
    }
    stored->attributes = static_cast<uint16_t>(bits & 0xFF);
    uint32_t stamp = 0;
    long long applied = 0;
    if (next < end && *next == ' ') {
        auto [afterStamp, stampError] = std::from_chars(next + 1, end, stamp, 16);
        if (stampError == std::errc() && afterStamp - next == 9 && afterStamp < end &&
            *afterStamp == ' ') {
            auto [afterTime, timeError] = std::from_chars(afterStamp + 1, end, applied);
            if (timeError == std::errc() && afterTime == end) {
                stored->hasStamp = true;
                stored->date = static_cast<uint16_t>(stamp >> 16);
                stored->time = static_cast<uint16_t>(stamp & 0xFFFF);
                stored->applied = applied;
            }
        }
    }
    return true;
}

bool ReadStored(int fd, const std::string* hostPath, Stored* stored) {
    char value[64];
    ssize_t length = hostPath != nullptr
                         ? getxattr(hostPath->c_str(), XATTR_NAME, value, sizeof value - 1)
                         : fgetxattr(fd, XATTR_NAME, value, sizeof value - 1);
    return length > 0 && Parse(value, length, stored);
}

// "0x21": the form the attribute is kept in, made without printf.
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
    Stored stored;
    bool found = ReadStored(-1, &hostPath, &stored);
    if (S_ISDIR(info.st_mode)) {
        return static_cast<uint16_t>((stored.attributes & STORABLE_ATTRIBUTES) |
                                     DOS_ATTR_DIRECTORY);
    }
    uint16_t bits = found
                        ? stored.attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE)
                        : DEFAULT_FILE_BITS;
    if (IsReadOnlyFile(info)) {
        bits |= DOS_ATTR_READONLY;
    }
    return bits;
}

bool NeedsStoredAttributes(uint16_t attributes, bool isDirectory) {
    uint16_t beyondMode = attributes & (DOS_ATTR_HIDDEN | DOS_ATTR_SYSTEM | DOS_ATTR_ARCHIVE);
    return isDirectory ? (attributes & STORABLE_ATTRIBUTES) != 0 : beyondMode != DEFAULT_FILE_BITS;
}

void StoreAttributes(const std::string& hostPath, uint16_t attributes) {
    std::string text = Format(attributes);
    setxattr(hostPath.c_str(), XATTR_NAME, text.data(), text.size(), 0);
}

void StoreAttributes(int fd, uint16_t attributes) {
    std::string text = Format(attributes);
    fsetxattr(fd, XATTR_NAME, text.data(), text.size(), 0);
}

void StoreAttributesAndStamp(int fd, uint16_t attributes, uint16_t date, uint16_t time,
                             time_t applied) {
    char text[64];
    int length =
        std::snprintf(text, sizeof text, "0x%x %04x%04x %lld", attributes & STORABLE_ATTRIBUTES,
                      date, time, static_cast<long long>(applied));
    fsetxattr(fd, XATTR_NAME, text, static_cast<size_t>(length), 0);
}

bool StoredStamp(int fd, const struct stat& info, uint16_t* date, uint16_t* time) {
    Stored stored;
    if (!ReadStored(fd, nullptr, &stored) || !stored.hasStamp ||
        stored.applied != static_cast<long long>(info.st_mtime)) {
        return false;
    }
    *date = stored.date;
    *time = stored.time;
    return true;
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
