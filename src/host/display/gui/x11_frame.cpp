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

} // namespace

void AskForNoFrame(SDL_Window* window, bool dialog) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    ::Display* display = info.info.x11.display;
    ::Window xwindow = info.info.x11.window;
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

} // namespace host::gui
