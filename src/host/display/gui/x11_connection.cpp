#include "display/gui/x11_connection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>
#include <cstdio>

namespace host::gui {
namespace {

std::atomic<bool> lost{false};
using ErrorHandler = int (*)(::Display*, XErrorEvent*);
ErrorHandler previousErrorHandler = nullptr;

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

// SDL wakes its waiting event loop by sending an event to one of its windows over a second
// connection. When that window is destroyed over the first one meanwhile (a click on Close),
// the server may take the destruction first and answer the event with BadWindow, and libX11's
// default handler would end the process in the middle of the run. The event is not needed any
// more then; any other error goes where it went before.
int FilterError(::Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
        return 0;
    }
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

} // namespace

void FilterX11Errors() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        previousErrorHandler = XSetErrorHandler(FilterError);
    }
}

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
