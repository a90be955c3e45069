#include "display/gui/x11_frame.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host::gui {
namespace {

// The Motif window manager hints: which of the fields below count, and their bits.
constexpr long MWM_HINTS_FUNCTIONS = 1L << 0;
constexpr long MWM_HINTS_DECORATIONS = 1L << 1;
constexpr long MWM_FUNC_MOVE = 1L << 2;
constexpr long MWM_FUNC_MINIMIZE = 1L << 3;
constexpr long MWM_FUNC_CLOSE = 1L << 5;
constexpr Uint32 MANAGER_CHECK_MS = 500;

bool badWindow = false;
int NoteBadWindow(::Display*, XErrorEvent* error) {
    badWindow = badWindow || error->error_code == BadWindow;
    return 0;
}

// The window's X server connection and X window; false on other window systems.
bool X11Of(SDL_Window* window, ::Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return false;
    }
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

// The window named by the property on the window, 0 when there is none.
::Window WindowProperty(::Display* display, ::Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1) {
        named = static_cast<::Window>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data != nullptr) {
        XFree(data);
    }
    return named;
}

bool AskWhetherManagerRuns(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) {
        return true;
    }
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    ::Window named = WindowProperty(display, DefaultRootWindow(display), check);
    if (named == 0) {
        return false;
    }
    // A manager that ended without cleaning up leaves the root's property naming a window that
    // is gone; a running one names the same window on that window too.
    XSync(display, False);
    badWindow = false;
    auto previous = XSetErrorHandler(NoteBadWindow);
    ::Window self = WindowProperty(display, named, check);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !badWindow && self == named;
}

// How often the map state is looked at, how long before the manager is asked again, and when
// the window is left to the manager.
constexpr Uint32 MAP_POLL_MS = 10;
constexpr Uint32 MAP_ASK_AGAIN_MS = 250;
constexpr Uint32 MAP_GIVE_UP_MS = 3000;

bool Mapped(::Display* display, ::Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) != 0 &&
           attributes.map_state != IsUnmapped;
}

} // namespace

void AskForNoFrame(SDL_Window* window, bool dialog) {
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) {
        return;
    }
    // flags, functions, decorations (none), input mode, status.
    long hints[5] = {MWM_HINTS_FUNCTIONS | MWM_HINTS_DECORATIONS,
                     MWM_FUNC_MOVE | MWM_FUNC_MINIMIZE | MWM_FUNC_CLOSE, 0, 0, 0};
    Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom kind = XInternAtom(
        display, dialog ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
    XChangeProperty(display, xwindow, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&kind), 1);
    XFlush(display);
}

bool WindowManagerRunning(SDL_Window* window) {
    // Asked on every pointer motion over a caption: the answer of the last half second stands.
    static bool running = false;
    static Uint32 askedAt = 0;
    static bool asked = false;
    const Uint32 now = SDL_GetTicks();
    if (asked && now - askedAt < MANAGER_CHECK_MS) {
        return running;
    }
    asked = true;
    askedAt = now;
    running = AskWhetherManagerRuns(window);
    return running;
}

void PointerOnScreen(SDL_Window* window, int* x, int* y) {
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) {
        SDL_GetGlobalMouseState(x, y);
        return;
    }
    ::Window root = 0;
    ::Window child = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, x, y, &windowX, &windowY,
                  &mask);
}

// Under a window manager a map is a request to the manager. SDL waits for the map without a
// bound, and a manager that is still starting can leave the request unread until something else
// reaches it: the box then never shows and the program waits for ever. Asking again is what
// reaches it; a manager that has mapped the window meanwhile takes the repeat as a wish to
// raise it.
bool MapUnderManager(SDL_Window* window) {
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Of(window, &display, &xwindow)) {
        return true;
    }
    Uint32 start = SDL_GetTicks();
    Uint32 asked = start;
    XMapRaised(display, xwindow);
    XFlush(display);
    while (!Mapped(display, xwindow)) {
        Uint32 now = SDL_GetTicks();
        if (now - start >= MAP_GIVE_UP_MS) {
            return false;
        }
        if (now - asked >= MAP_ASK_AGAIN_MS) {
            XMapRaised(display, xwindow);
            XFlush(display);
            asked = now;
        }
        SDL_Delay(MAP_POLL_MS);
    }
    return true;
}

} // namespace host::gui
