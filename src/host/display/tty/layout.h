// Where things go on the terminal. The program's screen of 640 x 480 pixels is 80 x 30 cells
// (8 x 16 pixels a cell) and sits centred in the terminal; a dialog that would stick out of a
// small terminal is moved in as a whole. Pixel edges are rounded to the nearest cell edge, so
// controls that do not overlap in pixels do not overlap in cells either.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "display/tty/glyphs.h"
#include "user/display.h"

namespace host::tty {

struct Size {
    int cols = 80;
    int rows = 30;
};

// Inclusive cell coordinates.
struct CellRect {
    int row0 = 0;
    int col0 = 0;
    int row1 = -1;
    int col1 = -1;
    bool Empty() const { return row1 < row0 || col1 < col0; }
    bool Contains(int row, int col) const {
        return row >= row0 && row <= row1 && col >= col0 && col <= col1;
    }
    int Width() const { return col1 - col0 + 1; }
    int Height() const { return row1 - row0 + 1; }
};

struct DialogPlace {
    CellRect frame;
    int captionRow = 0;
    int originCol = 0; // the terminal cell of pixel (0, 0), the dialog's shift included
    int originRow = 0;
    CellRect Interior() const {
        return {captionRow + 1, frame.col0 + 1, frame.row1 - 1, frame.col1 - 1};
    }
};

DialogPlace PlaceDialog(const DialogView& dialog, Size terminal);
// The cells a dialog needs: its frame's width and height.
Size DialogCells(const DialogView& dialog);
// The most cells a dialog of that window size can need wherever it is placed: its edges round
// to cell edges differently at different pixel positions.
Size DialogCellsAnywhere(const DialogView& dialog);
// The cells of a control inside its dialog (empty when none are left inside the frame). Edit
// boxes, buttons, one-line statics and closed drop-down lists take one row; list boxes and
// taller statics take the rows of their rectangle.
CellRect PlaceControl(const ControlView& control, const DialogView& dialog,
                      const DialogPlace& place);
// A list box's item rows lie inside its frame.
inline int ListItemRows(const CellRect& list) {
    return list.Height() - 2;
}

// A message box: its frame, the wrapped text and the buttons in a row. A text taller than the
// terminal leaves room for the caption and the buttons and shows textRows of its lines at a
// time (the display scrolls them).
struct BoxPlace {
    CellRect frame;
    int captionRow = 0;
    int textRow = 0;
    int textCol = 0;
    int iconCol = 0;
    std::vector<LineRange> lines;
    int textRows = 0; // lines shown at once: all of them unless the text scrolls
    std::vector<CellRect> buttons;
    bool Scrolls() const { return textRows < static_cast<int>(lines.size()); }
    // The first line shown for a wished one: within the range that fills the rows.
    size_t FirstLine(size_t wished) const {
        size_t most = lines.size() - static_cast<size_t>(textRows);
        return std::min(wished, most);
    }
};
const char* ButtonLabel(int16_t id); // "OK", "Cancel", "Yes", ...
// over: the owner's frame. A box that fits inside the owner's interior is centred there; one
// that does not covers the owner's whole frame, so that no frame line is cut in part.
BoxPlace PlaceBox(const std::vector<Glyph>& caption, const std::vector<Glyph>& text,
                  const std::vector<int16_t>& buttons, const std::optional<CellRect>& over,
                  Size terminal);

} // namespace host::tty
