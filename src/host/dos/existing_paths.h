// Lookups of paths that must name an existing entry, as the DOS calls by name make them: a file
// being created is seen under its temporary name while its handle is open.
#pragma once

#include "fs/drives.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace host::dos {

// Resolve for a path that must name an existing entry; *info receives its lstat.
uint16_t ResolveExisting(const std::string& dosPath, ResolvedPath* out, struct stat* info);

} // namespace host::dos
