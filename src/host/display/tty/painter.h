// Drawing the window system's snapshots with curses: dialogs with their frame, caption bar and
// controls, the message boxes, and the open list of a drop-down list.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/tty/layout.h"
#include "user/display.h"

namespace host::tty {

// What the display remembers between frames: the first item shown by each list box and the
// first character shown by each edit box, and the selection last seen in each list (a new
// selection is scrolled into view; the wheel scrolls without moving it).
struct ScrollState {
    std::map<HWND, int> listTop;
    std::map<HWND, int16_t> listSeen;
    std::map<HWND, size_t> editFirst;
    void Forget(const DialogView& dialog);
};

struct Cursor {
    bool show = false;
    int row = 0;
    int col = 0;
};

// The first item shown of a list of count items with room for rows, keeping selected in view.
int FirstShown(int top, int count, int rows, int16_t selected, bool followSelection);
int ListTop(ScrollState& state, const ControlView& list, int rows);

// Clears the screen for a new frame; every frame starts so.
void StartFrame();

// active: the dialog takes input (the topmost one, enabled); its focus gives the cursor.
void PaintDialog(const DialogView& dialog, bool active, Size terminal, ScrollState& state,
                 Cursor* cursor);

// A message box (the program's or the host's own question).
struct BoxModel {
    std::string caption; // ANSI
    std::string text;    // ANSI
    UINT icon = 0;       // MB_ICON* bits
    std::vector<int16_t> buttons;
    size_t focus = 0; // the button Enter presses
    HWND owner = 0;
    size_t firstLine = 0; // the first line of the text shown, when it scrolls
};
BoxPlace PlaceBoxModel(const BoxModel& box, const std::optional<CellRect>& over, Size terminal);
void PaintBox(const BoxModel& box, const BoxPlace& place);

// Instead of the dialogs, when the terminal is too small for one of them: one line that says so.
void PaintTooSmall(Size terminal, Size needed);
// The keys' hint on the bottom row, when that row is free below lowestRow and the hint fits.
void PaintKeyHint(Size terminal, int lowestRow);

// The open list of a drop-down list whose field is at field.
CellRect DropDownRect(const ControlView& combo, const CellRect& field, Size terminal);
int DropDownTop(const ControlView& combo, const CellRect& list);
void PaintDropDown(const ControlView& combo, const CellRect& list);

} // namespace host::tty
