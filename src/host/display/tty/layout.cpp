#include "display/tty/layout.h"

#include <algorithm>
#include <cstring>

namespace host::tty {
namespace {

constexpr int SCREEN_COLS = SCREEN_WIDTH / CELL_WIDTH;
constexpr int SCREEN_ROWS = SCREEN_HEIGHT / CELL_HEIGHT;
constexpr int BOX_TEXT_WIDTH = 60; // the widest line of a message box's text
constexpr int ICON_CELLS = 3;

// Plain division truncates towards zero, which would put pixel -1 in cell 0. Here -1 / 8 gives
// -((1 + 7) / 8) = -1. The divisor must be positive.
int FloorDiv(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// Halves round up: 11 / 8 gives 30 / 16 = 1, while 12 / 8 gives 32 / 16 = 2.
int RoundDiv(int a, int b) {
    return FloorDiv(2 * a + b, 2 * b);
}

// Moves [low, high] by the least amount that brings it into [0, limit - 1]; a range longer
// than the limit keeps its start at 0.
int ShiftInto(int low, int high, int limit) {
    // With a limit of 80, [70, 89] gives -10. [5, 94] would need -15, which puts its start at -10,
    // so the result is -5 and the end is left sticking out.
    if (high > limit - 1) {
        int shift = limit - 1 - high;
        return low + shift < 0 ? -low : shift;
    }
    return low < 0 ? -low : 0;
}

} // namespace

DialogPlace PlaceDialog(const DialogView& dialog, Size terminal) {
    int baseCol = std::max(0, (terminal.cols - SCREEN_COLS) / 2);
    int baseRow = std::max(0, (terminal.rows - SCREEN_ROWS) / 2);
    const RECT& r = dialog.rect;
    DialogPlace place;
    // The right and bottom pixel edges are exclusive and cell edges inclusive, hence the - 1. With
    // cells 8 pixels wide, left 16 and right 160 give columns 2 to 19.
    place.frame = {RoundDiv(r.top, CELL_HEIGHT), RoundDiv(r.left, CELL_WIDTH),
                   RoundDiv(r.bottom, CELL_HEIGHT) - 1, RoundDiv(r.right, CELL_WIDTH) - 1};
    // The caption goes in the row that holds its middle pixel, but at least one row below the top
    // frame line.
    place.captionRow = FloorDiv(r.top + DIALOG_FRAME_Y + CAPTION_HEIGHT / 2, CELL_HEIGHT);
    if (place.captionRow <= place.frame.row0) {
        place.captionRow = place.frame.row0 + 1;
    }
    // Keeps a tiny dialog drawable: the bottom frame line lies below the caption, and the frame is
    // at least four columns wide.
    place.frame.row1 = std::max(place.frame.row1, place.captionRow + 1);
    place.frame.col1 = std::max(place.frame.col1, place.frame.col0 + 3);
    // One shift holds both the centring and the correction. Since the frame and the origin move by
    // the same amount, controls placed from the origin stay aligned with the frame.
    int shiftCol =
        baseCol + ShiftInto(place.frame.col0 + baseCol, place.frame.col1 + baseCol, terminal.cols);
    int shiftRow =
        baseRow + ShiftInto(place.frame.row0 + baseRow, place.frame.row1 + baseRow, terminal.rows);
    place.frame.col0 += shiftCol;
    place.frame.col1 += shiftCol;
    place.frame.row0 += shiftRow;
    place.frame.row1 += shiftRow;
    place.captionRow += shiftRow;
    place.originCol = shiftCol;
    place.originRow = shiftRow;
    return place;
}

Size DialogCells(const DialogView& dialog) {
    // The shift moves opposite edges alike, so the size does not depend on the terminal passed
    // here.
    DialogPlace place = PlaceDialog(dialog, Size{SCREEN_COLS, SCREEN_ROWS});
    return Size{place.frame.Width(), place.frame.Height()};
}

Size DialogCellsAnywhere(const DialogView& dialog) {
    Size most{0, 0};
    DialogView moved = dialog;
    for (int dy = 0; dy < CELL_HEIGHT; ++dy) {
        for (int dx = 0; dx < CELL_WIDTH; ++dx) {
            const RECT& r = dialog.rect;
            moved.rect = {static_cast<int16_t>(r.left + dx), static_cast<int16_t>(r.top + dy),
                          static_cast<int16_t>(r.right + dx), static_cast<int16_t>(r.bottom + dy)};
            Size cells = DialogCells(moved);
            most.cols = std::max(most.cols, cells.cols);
            most.rows = std::max(most.rows, cells.rows);
        }
    }
    return most;
}

CellRect PlaceControl(const ControlView& control, const DialogView& dialog,
                      const DialogPlace& place) {
    int left = dialog.client.left + control.rect.left;
    int right = dialog.client.left + control.rect.right;
    int top = dialog.client.top + control.rect.top;
    int bottom = dialog.client.top + control.rect.bottom;
    CellRect cells;
    // A shared pixel edge rounds the same way for both neighbours: at pixel 40 with cells of 8,
    // one control ends in column 4 and the next starts in column 5.
    cells.col0 = place.originCol + RoundDiv(left, CELL_WIDTH);
    cells.col1 = place.originCol + RoundDiv(right, CELL_WIDTH) - 1;
    bool tall = control.kind == WindowKind::ListBox ||
                (control.kind == WindowKind::Static && bottom - top >= 2 * CELL_HEIGHT);
    if (tall) {
        cells.row0 = place.originRow + RoundDiv(top, CELL_HEIGHT);
        cells.row1 = place.originRow + RoundDiv(bottom, CELL_HEIGHT) - 1;
    } else {
        // A drop-down list's rectangle includes its dropped list; its field is the first row.
        int middle =
            control.kind == WindowKind::ComboBox ? top + CELL_HEIGHT / 2 : (top + bottom) / 2;
        // Uses the middle because rounding both edges could give two rows: with cells 16 high, top
        // 20 and bottom 42 would round to rows 1 and 2, while the middle 31 gives row 1.
        cells.row0 = cells.row1 = place.originRow + FloorDiv(middle, CELL_HEIGHT);
    }
    CellRect inside = place.Interior();
    // Clipping can leave an empty rectangle, so callers should test Empty() before drawing.
    cells.col0 = std::max(cells.col0, inside.col0);
    cells.col1 = std::min(cells.col1, inside.col1);
    cells.row0 = std::max(cells.row0, inside.row0);
    cells.row1 = std::min(cells.row1, inside.row1);
    // Pixels 40 to 43 round to first column 5 and last column 4. The test against the interior
    // keeps a control that lies wholly to the right of the frame empty.
    if (cells.col1 < cells.col0 && right > left && cells.col0 <= inside.col1) {
        cells.col1 = cells.col0; // a sliver still shows as one cell
    }
    return cells;
}

const char* ButtonLabel(int16_t id) {
    // The terminal shows no mnemonic: every first letter works.
    const char* text = BoxButtonText(id);
    return text[0] == '&' ? text + 1 : text;
}

BoxPlace PlaceBox(const std::vector<Glyph>& caption, const std::vector<Glyph>& text,
                  const std::vector<int16_t>& buttons, const std::optional<CellRect>& over,
                  Size terminal) {
    BoxPlace box;
    // Leaves room for the frame, the margins and the icon: 80 columns give 69, cut to 60, and 50
    // columns give 39.
    int textWidth = std::clamp(terminal.cols - 4 - ICON_CELLS - 4, 1, BOX_TEXT_WIDTH);
    box.lines = WrapGlyphs(text, textWidth);
    if (box.lines.empty()) {
        // An empty text still takes one row; without it the clamp of textRows below would get an
        // upper bound under its lower one, which is undefined.
        box.lines.push_back({0, 0});
    }
    int widest = 0;
    for (const LineRange& line : box.lines) {
        widest = std::max(widest, CellsOf(text, line.first, line.last));
    }
    std::vector<int> buttonWidths;
    int buttonsWidth = 0;
    for (int16_t id : buttons) {
        // "OK" takes the minimum of 8 cells, "Cancel" 6 + 4 = 10. With the gap of two between
        // them, the row is 20 wide.
        int width = std::max(8, static_cast<int>(std::strlen(ButtonLabel(id))) + 4);
        buttonWidths.push_back(width);
        buttonsWidth += width + (buttonsWidth > 0 ? 2 : 0);
    }
    int inner = std::max({ICON_CELLS + 2 + widest, buttonsWidth, CellsOf(caption) + 2, 16});
    int width = std::min(inner + 4, terminal.cols);
    // Frame, caption, a blank row, the text, a blank row, the buttons, frame.
    constexpr int ROWS_BESIDE_TEXT = 6;
    int lines = static_cast<int>(box.lines.size());
    // With 20 terminal rows at most 14 lines show at once; a longer text scrolls.
    box.textRows = std::clamp(terminal.rows - ROWS_BESIDE_TEXT, 1, lines);
    int height = box.textRows + ROWS_BESIDE_TEXT;

    int centreCol = terminal.cols / 2;
    int centreRow = terminal.rows / 2;
    if (over) {
        // Skips the owner's top frame line and caption row above, and one frame line on the other
        // sides.
        CellRect interior{over->row0 + 2, over->col0 + 1, over->row1 - 1, over->col1 - 1};
        // If either dimension does not fit, both grow to at least the owner's size, as far as the
        // terminal allows.
        if (width > interior.Width() || height > interior.Height()) {
            width = std::min(std::max(width, over->Width()), terminal.cols);
            height = std::min(std::max(height, over->Height()), terminal.rows);
        }
        // The + 1 allows for inclusive edges: an owner in columns 10 to 29 has its centre at 20,
        // and a box 10 wide then takes 15 to 24.
        centreCol = (over->col0 + over->col1 + 1) / 2;
        centreRow = (over->row0 + over->row1 + 1) / 2;
    }
    box.frame.col0 = centreCol - width / 2;
    box.frame.row0 = centreRow - height / 2;
    // Done after centring, since an owner near the edge can push the box off the terminal.
    box.frame.col0 += ShiftInto(box.frame.col0, box.frame.col0 + width - 1, terminal.cols);
    box.frame.row0 += ShiftInto(box.frame.row0, box.frame.row0 + height - 1, terminal.rows);
    box.frame.col1 = box.frame.col0 + width - 1;
    box.frame.row1 = box.frame.row0 + height - 1;
    box.captionRow = box.frame.row0 + 1;
    box.iconCol = box.frame.col0 + 2;
    box.textCol = box.iconCol + ICON_CELLS + 2;
    box.textRow = box.captionRow + 2;

    // Counted from the bottom frame line, while the text counts from the top, so extra height
    // falls between the two.
    int buttonRow = box.frame.row1 - 1;
    int col = box.frame.col0 + (width - buttonsWidth) / 2;
    for (int buttonWidth : buttonWidths) {
        box.buttons.push_back({buttonRow, col, buttonRow, col + buttonWidth - 1});
        col += buttonWidth + 2;
    }
    return box;
}

} // namespace host::tty
