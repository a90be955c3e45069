// What the graphical display's module exports: one function that makes the display.
#pragma once

#include <string>

#include "display/factory.h"
#include "user/display.h"

namespace host::gui {

constexpr const char* MODULE_NAME = "libquorvane-gui.so";
constexpr const char* ENTRY_NAME = "quorvane_make_gui_display";

// Opens the display server; null with a one-line error (naming the program) when it cannot.
// The caller owns the result.
using MakeDisplayEntry = Display* (*)(const DisplayOptions& options, std::string* error);

} // namespace host::gui
