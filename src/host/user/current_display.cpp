// The display the window system shows everything on: installed by the launcher (or a test),
// owned here, and told of the task's end.
#include "user/window_system.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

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

// A character cell a byte; a line longer than wrapWidth breaks at its last blank that fits (or
// where it must).
TextExtent Display::MeasureText(const std::string& ansi, int16_t wrapWidth) {
    const size_t most = wrapWidth > 0 ? std::max<size_t>(1, wrapWidth / CELL_WIDTH) : SIZE_MAX;
    size_t widest = 0;
    size_t lines = 0;
    size_t start = 0;
    while (start <= ansi.size()) {
        size_t end = std::min(ansi.find('\n', start), ansi.size());
        std::string_view line(ansi.data() + start, end - start);
        while (line.size() > most) {
            size_t blank = line.rfind(' ', most);
            size_t cut = blank == std::string_view::npos || blank == 0 ? most : blank;
            widest = std::max(widest, cut);
            ++lines;
            line.remove_prefix(std::min(line.size(), cut + (blank == cut ? 1 : 0)));
        }
        widest = std::max(widest, line.size());
        ++lines;
        start = end + 1;
    }
    return {static_cast<int16_t>(widest * CELL_WIDTH), static_cast<int16_t>(lines * CELL_HEIGHT)};
}

} // namespace host
