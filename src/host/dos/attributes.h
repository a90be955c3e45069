// DOS attributes on host files: read-only is the absence of write permission (files only); all
// bits are also kept in the extended attribute user.DOSATTRIB where the file system allows it.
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
// Records the bits in user.DOSATTRIB; silently nothing where the host cannot keep them.
void StoreAttributes(const std::string& hostPath, uint16_t attributes);
void StoreAttributes(int fd, uint16_t attributes);
// The permission bits for a file with the read-only attribute on or off.
mode_t FileModeFor(mode_t current, bool readOnly);

} // namespace host::dos
