// What the window manager is told about a window that draws its own frame and caption, and how
// it is asked to show one.
#pragma once

struct SDL_Window;

namespace host::gui {

// Asks the window manager of an X server for no decoration of its own and no maximising or
// resizing (the Motif hints every common window manager reads), and names the window a dialog
// (a box or a dialog above another window) or a normal window. Nothing on other window systems.
void AskForNoFrame(SDL_Window* window, bool dialog);

// Whether a window manager runs on the window's X server (one that names its check window on
// the root window, as every current one does). True on other window systems, whose compositor
// always moves windows.
bool WindowManagerRunning(SDL_Window* window);

// Where the pointer is on the screen, asked of the server (SDL's own answer on X lags behind
// pointer motion that comes without raw input events, as from XTEST).
void PointerOnScreen(SDL_Window* window, int* x, int* y);

// Maps a hidden window of an X server, asking the window manager again while it has not done so,
// for a bounded time. True when SDL's own showing must follow (the window is mapped, or the
// window system is not X11); false when the window is still waiting for the manager: it shows
// when the manager maps it, and SDL learns of that from its events.
bool MapUnderManager(SDL_Window* window);

} // namespace host::gui
