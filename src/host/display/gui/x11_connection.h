// Watching the X connection under SDL. When it breaks (the server ends or goes away), Xlib
// would end the process from inside whatever call noticed it; with the watch, the break is
// noted and said once on standard error, the call returns, and Xlib does nothing more on that
// connection, so the display can end the run as if the user had chosen Close.
#pragma once

struct SDL_Window;

namespace host::gui {

// Watches the connection the window was made on, once; nothing on other window systems.
void WatchX11Connection(SDL_Window* window);
// Before SDL opens the display: the one X error that a window closing can cause in SDL's own
// requests is ignored instead of ending the process; every other error is handled as before.
void FilterX11Errors();
bool X11ConnectionLost();

} // namespace host::gui
