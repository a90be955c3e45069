// The script display when nobody chose it: a run with neither a terminal nor a display server
// and no --script (from cron, a pipe, an editor). It answers as the script display does, except
// that a question offering Yes, No and Cancel, such as whether to replace an existing file, is
// answered No: no file is replaced that nobody agreed to replace.
#pragma once

#include "user/display.h"

#include <memory>

namespace host::launcher {

std::unique_ptr<Display> MakeUnattendedDisplay(std::unique_ptr<Display> script);

} // namespace host::launcher
