// DOS attributes on host files: read-only is the absence of write permission (files only), and a
// file carries the archive bit unless the extended attribute user.DOSATTRIB says otherwise. That
// attribute is written only when it says more than the mode bits: hidden, system, no archive
// bit, or a DOS stamp the host time cannot hold exactly (day 0, month 13, second 60), which it
// keeps beside the host time it was given, so that reading back gives what was set.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace host::dos {

// The bits a file or directory can carry: read-only, hidden, system, archive.
constexpr uint16_t STORABLE_ATTRIBUTES = 0x27;

bool IsReadOnlyFile(const struct stat& info);
// The DOS attributes of an existing entry whose lstat (symbolic links already followed) is info.
uint16_t AttributesOf(const std::string& hostPath, const struct stat& info);
// True when a file's attributes need the extended attribute (the mode bits cannot hold them).
bool NeedsStoredAttributes(uint16_t attributes, bool isDirectory);
// Records the bits in user.DOSATTRIB; silently nothing where the host cannot keep them. The
// descriptor's form also keeps a raw DOS stamp with the host time it was applied as.
void StoreAttributes(const std::string& hostPath, uint16_t attributes);
void StoreAttributes(int fd, uint16_t attributes);
void StoreAttributesAndStamp(int fd, uint16_t attributes, uint16_t date, uint16_t time,
                             time_t applied);
// The raw DOS stamp kept for the file on fd, when its host time is still the one it was kept
// with (a later change of the file from outside makes the host time the truth again).
bool StoredStamp(int fd, const struct stat& info, uint16_t* date, uint16_t* time);
// The permission bits for a file with the read-only attribute on or off.
mode_t FileModeFor(mode_t current, bool readOnly);

} // namespace host::dos
