// Placeholders until the real services land; each is replaced by its implementation.

#include "host/machine.h"

#include <cstdlib>

namespace host {
std::string MountedDrives() { return {}; }
bool IsDriveReadOnly(char) { return {}; }
} // namespace host
