// Choosing the display the window system shows things on.
#pragma once

#include <memory>
#include <string>

#include "user/display.h"

namespace host {

struct DisplayOptions {
    std::string scriptPath;     // script display: the user's actions; empty: none; "-": stdin
    std::string transcriptPath; // every display: where what is shown is written; "-": stdout
    bool allowRun = false;      // the command after extraction may start host programs
    // Script display: the program's main dialog. Once the script has ended, the first time a
    // dialog waits with no timer armed it gets Enter if it is this one (so an empty script
    // accepts the proposed destination), and Escape otherwise. The launcher names it.
    std::string mainDialog;
    int scale = 0; // graphical display: pixels per pixel of 640 x 480; 0: by screen
};

// Reads and checks the script before the program starts; null with a one-line error (naming
// the line) when it cannot be read or understood.
std::unique_ptr<Display> MakeScriptDisplay(const DisplayOptions& options, std::string* error);
// The terminal display (with the transcript the options name); null with an error when it is
// not available.
std::unique_ptr<Display> MakeTtyDisplay(const DisplayOptions& options, std::string* error);
// The graphical display, loaded from its module; null with an error when it was not built, its
// module or libraries cannot be loaded, or no display server can be opened.
std::unique_ptr<Display> MakeGuiDisplay(const DisplayOptions& options, std::string* error);

} // namespace host
