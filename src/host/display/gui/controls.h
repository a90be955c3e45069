// The renderer's upper half: windows and controls in the look of Windows 3.1, composed of the
// primitives, drawn from the window system's snapshots (DialogView) and the little the display
// itself keeps (which button the mouse holds down, which drop-down list is open, how far lists
// and edit boxes are scrolled). The same geometry serves painting and hit testing, so a click
// lands on what is drawn there.
//
// Coordinates are pixels of the host window: the dialog's window rectangle on the 640 x 480
// screen, from its top left corner, times the scale s.
#pragma once

#include <map>
#include <string>

#include "display/gui/font.h"
#include "display/gui/surface.h"
#include "user/display.h"

namespace host::gui {

constexpr int SCROLL_BAR_WIDTH = 16; // also the width of a drop-down list's button
constexpr int FIELD_HEIGHT = 24;     // the closed field of a drop-down list

// What the display keeps between frames.
struct PaintState {
    HWND pressed = 0; // the push button the mouse holds down (drawn pressed while over it)
    bool pressedInside = false;
    HWND dropped = 0;                 // the drop-down list whose list is open
    HWND draggedThumb = 0;            // the list box whose scroll bar thumb the mouse holds
    int thumbGrab = 0;                // where on the thumb it holds it, from the thumb's top
    std::map<HWND, int> listTop;      // first item shown, per list box
    std::map<HWND, int16_t> listSeen; // the selection last shown (a new one is scrolled into view)
    std::map<HWND, int> editFirst;    // first character shown, per edit box
    void Forget(const DialogView& dialog);
};

// The frame, caption bar and client area of a top-level window of size (width, height).
struct WindowParts {
    Rect window;
    Rect caption;
    Rect systemMenu;
    Rect client;
};
WindowParts PartsOf(int width, int height, int s);
// Draws the frame and caption bar (active: the caption colours of the window with the focus)
// and fills the client area.
void PaintWindowFrame(Surface& surface, const WindowParts& parts, const std::u32string& caption,
                      bool active, Font& font, int s);

// A dialog's host window size and its controls' rectangles in it.
Rect DialogBounds(const DialogView& dialog, int s);
Rect ControlRect(const DialogView& dialog, const ControlView& control, int s);
// A combo box's closed field, its button, and its open list (kept inside the window).
Rect ComboField(const DialogView& dialog, const ControlView& combo, int s);
Rect DropListRect(const DialogView& dialog, const ControlView& combo, int s);
// The number of items a list box shows at once.
int VisibleItems(const DialogView& dialog, const ControlView& list, int s);
// A list box's scroll bar thumb when first is the first item shown; empty when all items fit.
Rect ListThumb(const DialogView& dialog, const ControlView& list, int first, int s);
// The first item to show for a thumb dragged so that its top is at y: the nearest one, within
// the list.
int FirstForThumbAt(const DialogView& dialog, const ControlView& list, int top, int s);
// The first item shown, with a new selection scrolled into view.
int FirstShown(PaintState& state, const ControlView& list, int visible);

// A button whose BS_* kind is drawn and pressed as a push button.
bool IsPushButton(const ControlView& button);
// A push button in rect: the default one with a heavier border, the focused one (when active)
// with the focus rectangle around its label, a pressed one sunk in.
void DrawButton(Surface& surface, const Rect& rect, const ControlView& button, bool active,
                bool pressed, Font& font, int s);

// active: the dialog takes input (topmost and enabled): its caption is drawn active and its
// focused control shows focus and caret.
void PaintDialog(Surface& surface, const DialogView& dialog, bool active, Font& font, int s,
                 PaintState& state);

// What is at a point of a dialog's window.
struct Hit {
    enum class Part {
        None,
        SystemMenu, // the box at the left of the caption bar
        Control,    // a control (item: a list box's item under the point, -1: none)
        ScrollUp,   // a list box's scroll bar arrows and the track above or below the thumb
        ScrollDown,
        PageUp,
        PageDown,
        Thumb,    // a list box's scroll bar thumb, to be dragged
        DropItem, // an item of the open drop-down list (control: the combo box)
    };
    Part part = Part::None;
    HWND control = 0;
    int item = -1;
};
Hit HitTest(const DialogView& dialog, int x, int y, int s, const PaintState& state);
// The character offset in an edit box's text (ANSI bytes) nearest to x.
uint16_t EditOffsetAt(const DialogView& dialog, const ControlView& edit, int x, Font& font, int s,
                      const PaintState& state);

} // namespace host::gui
