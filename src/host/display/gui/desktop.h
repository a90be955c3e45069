// The desktop: the one place that talks to SDL. It owns the host windows, pumps the window
// system's events and turns them into DesktopEvents, and presents finished pixel buffers. Nothing
// else in the program sees SDL.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "display/gui/surface.h"

union SDL_Event;

namespace host::gui {

enum class KeyCode {
    Other,
    Tab,
    Enter,
    Escape,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    Backspace,
    Delete,
    Space,
    Letter, // a letter or digit key: DesktopEvent::letter ('A'-'Z', '0'-'9')
};

struct DesktopEvent {
    enum class Kind {
        Expose,    // a window needs its pixels again
        Close,     // the user closed a window (its close button, Alt+F4)
        Minimised, // a window became an icon, or came back
        Restored,
        MouseDown, // the left button, at x, y of the window; clicks 2 for a double click
        MouseUp,
        MouseMove, // with the left button held
        Wheel,     // wheel steps, positive away from the user
        Key,
        Text, // UTF-8 from the platform's text input (an input method's result included)
    };
    Kind kind = Kind::Expose;
    uint32_t window = 0;
    int x = 0;
    int y = 0;
    int clicks = 1;
    int wheel = 0;
    KeyCode key = KeyCode::Other;
    char letter = 0;
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
    std::string text;
};

class Desktop {
  public:
    // Opens the display server; null with a one-line error when there is none.
    static std::unique_ptr<Desktop> Open(std::string* error);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    int RefreshRate() const { return refreshRate_; } // frames a second

    // A hidden window with its top left corner at (x, y) of the screen; modalFor (0: none) is the
    // window it stays above; dialog names it a dialog (a box, or a window above another) to the
    // window manager, else a main window. The
    // window draws its own frame: the window manager is asked to add none, nor to maximise or
    // resize it, and a press in drag (the caption bar but its system-menu box) moves it. 0 when
    // it cannot be made (LastError says why).
    uint32_t Create(const std::string& title, int x, int y, int width, int height,
                    uint32_t modalFor, bool dialog, const Rect& drag);
    // Shows a hidden window; under a window manager that is slow to map it, it shows later.
    void Show(uint32_t window);
    void Destroy(uint32_t window);
    void SetTitle(uint32_t window, const std::string& title);
    void SetGeometry(uint32_t window, int x, int y, int width, int height);
    // The window's icon from pixels; transparent marks the pixels left out.
    void SetIcon(uint32_t window, const Surface& image, Pixel transparent);
    // Shows the part area of pixels (the window's whole picture) in the window.
    void Present(uint32_t window, const Surface& pixels, const Rect& area);
    void Raise(uint32_t window);
    // The next event; waits up to timeoutMs (0: only what is there).
    std::optional<DesktopEvent> Next(int timeoutMs);
    // The connection to the display server broke (the server ended or went away): nothing
    // shows any more and no event will come. Said once on standard error.
    bool Lost() const;
    // Why the last call failed (the window system's words).
    std::string LastError() const;

  private:
    struct OpenKey {}; // only Open makes a Desktop

  public:
    explicit Desktop(OpenKey) {}
    // A press on a caption: the window manager moves the window, or without one we do.
    struct DragArea {
        Rect caption;
        bool ours = false; // the last press in the caption found no window manager
    };

  private:
    struct Drag {
        uint32_t window = 0;
        int pointerX = 0, pointerY = 0; // the pointer on the screen at the press
        int windowX = 0, windowY = 0;   // the window's position then
    };
    // A press, motion or release that moves a window by its caption itself; true when the event
    // was that and is used up.
    bool MoveByCaption(const SDL_Event& event);
    void FollowPointer(); // moves the dragged window by the pointer's way since the press

    std::map<uint32_t, std::unique_ptr<DragArea>> dragAreas_; // where SDL's hit test looks
    std::optional<Drag> drag_;
    int screenWidth_ = 640;
    int screenHeight_ = 480;
    int refreshRate_ = 60;
};

} // namespace host::gui
