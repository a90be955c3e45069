#include "display/gui/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace host::gui {
namespace {

std::atomic<bool> lost{false};

int NoteIoError(::Display*) {
    return 0;
}

// Returning from the exit handler keeps the process (libX11 1.7 and later).
void KeepRunning(::Display*, void*) {
    if (!lost.exchange(true)) {
        std::fprintf(stderr,
                     "quorvane: the display server went away; ending as if Close was chosen\n");
    }
}

} // namespace

void WatchX11Connection(SDL_Window* window) {
    static bool watching = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (watching || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    watching = true;
    XSetIOErrorHandler(NoteIoError);
    XSetIOErrorExitHandler(info.info.x11.display, KeepRunning, nullptr);
}

bool X11ConnectionLost() {
    return lost;
}

} // namespace host::gui
