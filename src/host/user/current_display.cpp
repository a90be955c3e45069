// The display the window system shows everything on: installed by the launcher (or a test),
// owned here, and told of the task's end.
#include "user/window_system.h"

#include <cstdio>
#include <cstdlib>

#include "base/task_exit.h"

namespace host {
namespace {

std::unique_ptr<Display>& Installed() {
    static std::unique_ptr<Display> display;
    return display;
}

} // namespace

// The first installation also hooks the end of the task, so that the display hears of it on
// every path.
void InstallDisplay(std::unique_ptr<Display> display) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        AddTaskExitHook([](int code) {
            if (Installed()) {
                Installed()->TaskEnded(code);
            }
        });
    }
    Installed() = std::move(display);
}

// Whoever starts the program installs a display first (the launcher, a test's set-up, a fuzz
// driver); the window system cannot make one itself, as the displays build on it.
Display& CurrentDisplay() {
    if (!Installed()) {
        std::fprintf(stderr, "quorvane: internal error: the window system has no display "
                             "(InstallDisplay was not called)\n");
        std::abort();
    }
    return *Installed();
}

} // namespace host
