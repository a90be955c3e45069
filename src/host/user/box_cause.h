// The host's cause beside the program's error boxes (dos/host_messages.h).
#pragma once

#include <optional>
#include <string>

#include "user/display.h"

namespace host {

// For a box with the stop or exclamation icon: the failure of the DOS call just before it, when
// that call failed. Displays that own the terminal get it again after the run.
std::optional<std::string> CauseForErrorBox(const MessageBoxView& box);

} // namespace host
