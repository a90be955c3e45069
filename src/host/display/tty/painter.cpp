#include "display/tty/painter.h"

#include <algorithm>
#include <curses.h>

#include "display/tty/glyphs.h"

namespace host::tty {
namespace {

constexpr int DROP_DOWN_ROWS = 8;

// Decoded text plus the index of the glyph to underline. SIZE_MAX stands for no mnemonic: it
// equals no glyph index, so DrawLabel underlines nothing.
struct Label {
    std::vector<Glyph> glyphs;
    size_t mnemonic = SIZE_MAX;
};

Label MakeLabel(const std::string& text, bool noPrefix) {
    DisplayLabel display = LabelForDisplay(text, noPrefix);
    Label label;
    label.glyphs = AnsiGlyphs(display.text);
    if (display.mnemonic >= 0) {
        // The mnemonic comes as a byte offset, while drawing counts glyphs. It is kept only if a
        // glyph begins exactly at that byte; an offset inside a double-byte character underlines
        // nothing.
        size_t at = GlyphAtByte(label.glyphs, static_cast<uint16_t>(display.mnemonic));
        if (at < label.glyphs.size() && label.glyphs[at].begin == display.mnemonic) {
            label.mnemonic = at;
        }
    }
    return label;
}

// What each cell of the frame being drawn holds: a character of one cell, the first half of a
// double-width one, or its second half. Curses does not mend a double-width character that a
// later window covers in part (the rest of the row goes astray on the terminal), so whatever
// is drawn over half of one first turns the whole character into blanks.
enum class CellKind : uint8_t { Single, WideStart, WideRest };

// Row-major map of the screen. At does not check its arguments, so Claim and Blank must be given
// positions on the screen.
struct FrameCells {
    int cols = 0;
    std::vector<CellKind> cells; // rows * cols
    CellKind& At(int row, int col) { return cells[static_cast<size_t>(row * cols + col)]; }
};

FrameCells& Drawn() {
    static FrameCells frame;
    return frame;
}

// Writes straight to curses instead of through Put, because Put calls Claim and Claim calls this.
void Blank(int row, int col) {
    cchar_t cell;
    setcchar(&cell, L" ", A_NORMAL, 0, nullptr);
    mvadd_wch(row, col, &cell);
    Drawn().At(row, col) = CellKind::Single;
}

// Makes cells [col, col + width) free of parts of double-width characters that reach beyond
// them, and records what will stand there.
void Claim(int row, int col, int width) {
    FrameCells& frame = Drawn();
    // The map has the size the screen had at StartFrame. If it does not match the current size,
    // indexing it would hit wrong cells or run past the end, so nothing is recorded and the caller
    // just draws.
    if (frame.cols != COLS || frame.cells.size() != static_cast<size_t>(LINES * COLS)) {
        return;
    }
    int last = std::min(col + width, COLS) - 1;
    // The range begins on a second half, so its first half lies just outside. With a double-width
    // character in columns 10 and 11, claiming column 11 blanks both 10 and 11.
    if (frame.At(row, col) == CellKind::WideRest && col > 0) {
        Blank(row, col - 1);
        Blank(row, col);
    }
    // The mirror case at the right end: claiming only column 10 of that character would leave its
    // second half in 11. Claiming both 10 and 11 blanks nothing, since the character is replaced
    // as a whole.
    if (frame.At(row, last) == CellKind::WideStart && last + 1 < COLS) {
        Blank(row, last);
        Blank(row, last + 1);
    }
    // Recorded last, because Blank marks the cells it touches as Single.
    for (int c = col; c <= last; ++c) {
        frame.At(row, c) =
            width == 2 ? (c == col ? CellKind::WideStart : CellKind::WideRest) : CellKind::Single;
    }
}

// Writes one character whose width in cells the caller supplies. Positions off the screen are
// ignored, so callers need not clip their rectangles; whether the second half of a double-width
// character still fits is checked in DrawGlyphs.
void Put(int row, int col, wchar_t ch, attr_t attr, int width = 1) {
    if (row < 0 || col < 0 || row >= LINES || col >= COLS) {
        return;
    }
    Claim(row, col, width);
    wchar_t text[2] = {ch, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attr, 0, nullptr);
    mvadd_wch(row, col, &cell);
}

// Line-drawing characters are chtype values that curses looks up for the terminal, so they go
// through mvaddch and not through setcchar as in Put. Each takes one cell.
void PutLine(int row, int col, chtype line, attr_t attr) {
    if (row < 0 || col < 0 || row >= LINES || col >= COLS) {
        return;
    }
    Claim(row, col, 1);
    mvaddch(row, col, line | attr);
}

// Both ends are inclusive; col1 below col0 draws nothing.
void Fill(int row, int col0, int col1, attr_t attr) {
    for (int col = col0; col <= col1; ++col) {
        Put(row, col, L' ', attr);
    }
}

void FillRect(const CellRect& rect, attr_t attr) {
    for (int row = rect.row0; row <= rect.row1; ++row) {
        Fill(row, rect.col0, rect.col1, attr);
    }
}

// The edge loops stop short of the corners, which are drawn on their own afterwards.
void Frame(const CellRect& rect, attr_t attr) {
    for (int col = rect.col0 + 1; col < rect.col1; ++col) {
        PutLine(rect.row0, col, ACS_HLINE, attr);
        PutLine(rect.row1, col, ACS_HLINE, attr);
    }
    for (int row = rect.row0 + 1; row < rect.row1; ++row) {
        PutLine(row, rect.col0, ACS_VLINE, attr);
        PutLine(row, rect.col1, ACS_VLINE, attr);
    }
    PutLine(rect.row0, rect.col0, ACS_ULCORNER, attr);
    PutLine(rect.row0, rect.col1, ACS_URCORNER, attr);
    PutLine(rect.row1, rect.col0, ACS_LLCORNER, attr);
    PutLine(rect.row1, rect.col1, ACS_LRCORNER, attr);
}

// Draws glyphs [first, last) from col in at most width cells (a double-width character that
// does not fit is left out); attrOf gives each glyph's attributes. Returns the cells used.
template <typename AttrOf>
int DrawGlyphs(int row, int col, int width, const std::vector<Glyph>& glyphs, size_t first,
               size_t last, AttrOf attrOf) {
    int used = 0;
    for (size_t i = first; i < last && i < glyphs.size(); ++i) {
        const Glyph& glyph = glyphs[i];
        // A glyph without width has no cell of its own, and giving it one would shift the rest of
        // the line.
        if (glyph.width == 0) {
            continue;
        }
        // Stops instead of skipping, so a narrower character further on never moves up into the
        // gap. With width 5 and three double-width characters, two are drawn and 4 is returned.
        if (used + glyph.width > width || col + used + glyph.width > COLS) {
            break;
        }
        // attrOf gets the index in the whole vector, not the position on the screen, so mnemonics
        // and selections stay right when first is not 0.
        Put(row, col + used, glyph.ch, attrOf(i), glyph.width);
        used += glyph.width;
    }
    return used;
}

int DrawLabel(int row, int col, int width, const Label& label, size_t first, size_t last,
              attr_t attr) {
    return DrawGlyphs(row, col, width, label.glyphs, first, last,
                      [&](size_t i) { return i == label.mnemonic ? attr | A_UNDERLINE : attr; });
}

attr_t Base(const ControlView& control) {
    return control.enabled ? A_NORMAL : A_DIM;
}

void PaintStatic(const ControlView& control, const CellRect& cells) {
    Label label = MakeLabel(control.text, (control.style & SS_NOPREFIX) != 0);
    attr_t attr = Base(control);
    DWORD type = control.style & BS_TYPEMASK;
    // Given more than one row the text is wrapped and each line starts at col0; lines below the
    // last row are dropped. SS_LEFTNOWORDWRAP keeps to the single-row path below.
    if (cells.Height() > 1 && type != SS_LEFTNOWORDWRAP) {
        std::vector<LineRange> lines = WrapGlyphs(label.glyphs, cells.Width());
        for (size_t i = 0; i < lines.size() && cells.row0 + static_cast<int>(i) <= cells.row1;
             ++i) {
            DrawLabel(cells.row0 + static_cast<int>(i), cells.col0, cells.Width(), label,
                      lines[i].first, lines[i].last, attr);
        }
        return;
    }
    int cellsUsed = CellsOf(label.glyphs);
    int col = cells.col0;
    if (type == SS_CENTER) {
        // The max keeps a label wider than its field at col0, so its beginning shows and its end
        // is cut. In 20 cells a label of 7 moves 6 cells when centred and 13 when right-aligned.
        col += std::max(0, (cells.Width() - cellsUsed) / 2);
    } else if (type == SS_RIGHT) {
        col += std::max(0, cells.Width() - cellsUsed);
    }
    DrawLabel(cells.row0, col, cells.col1 - col + 1, label, 0, label.glyphs.size(), attr);
}

// Draws a one-row field and scrolls it sideways just far enough to show the caret. The first glyph
// shown is remembered by window handle, so the text stays put between frames while the caret moves
// inside the visible part.
void PaintEdit(const ControlView& control, const CellRect& cells, ScrollState& state,
               Cursor* cursor) {
    attr_t attr = Base(control);
    // Brackets need three cells, or no cell would be left for the text.
    bool brackets = cells.Width() >= 3;
    int col0 = brackets ? cells.col0 + 1 : cells.col0;
    int col1 = brackets ? cells.col1 - 1 : cells.col1;
    int width = col1 - col0 + 1;
    if (brackets) {
        Put(cells.row0, cells.col0, L'[', attr);
        Put(cells.row0, cells.col1, L']', attr);
    }
    Fill(cells.row0, col0, col1, attr | A_UNDERLINE);
    std::vector<Glyph> glyphs = AnsiGlyphs(control.text);
    size_t caret = GlyphAtByte(glyphs, control.caret);
    // A reference into the map: the changes below are what the next frame starts from. A handle
    // not seen before starts at 0.
    size_t& first = state.editFirst[control.hwnd];
    // A caret left of the visible part pulls the start back to it. The next loop handles the other
    // side: with width 10, ten one-cell glyphs and the caret behind the last, first goes from 0 to
    // 1 and the caret stands in the tenth cell.
    first = std::min(first, caret);
    // The caret needs a cell of its own behind the text it follows.
    while (first < caret && CellsOf(glyphs, first, caret) >= width) {
        ++first;
    }
    // After a deletion, hidden text moves back in as long as the rest of the line leaves a cell
    // free. With width 10, twelve one-cell glyphs and first at 5, it goes back to 3, where nine
    // glyphs are shown. The caret stays visible, as it is never behind the end of the text.
    while (first > 0 && CellsOf(glyphs, first - 1, glyphs.size()) < width) {
        --first;
    }
    bool showSelection = control.focused && control.selStart < control.selEnd;
    DrawGlyphs(cells.row0, col0, width, glyphs, first, glyphs.size(), [&](size_t i) {
        // The selection is a half-open range of bytes, so a double-byte character is marked
        // according to its first byte.
        bool selected = showSelection && glyphs[i].begin >= control.selStart &&
                        glyphs[i].begin < control.selEnd;
        return selected ? attr | A_REVERSE : attr | A_UNDERLINE;
    });
    if (control.focused && control.enabled && cursor != nullptr) {
        cursor->show = true;
        cursor->row = cells.row0;
        cursor->col = col0 + std::min(CellsOf(glyphs, first, caret), width - 1);
    }
}

// A push button: its label centred on a reversed face; the default button has '<' and '>' at
// its ends, the focused one '[' and ']' around its label. The marks always show: a label too
// long for the button and its marks is cut.
void PaintPushButton(const ControlView& control, const CellRect& cells, Cursor* cursor) {
    Label label = MakeLabel(control.text, false);
    size_t first = 0;
    size_t last = label.glyphs.size();
    // Trimming moves the bounds and leaves the vector alone, so the mnemonic index stays valid. A
    // label of spaces only ends with first equal to last and draws nothing.
    while (first < last && label.glyphs[first].ch == L' ') {
        ++first;
    }
    while (last > first && label.glyphs[last - 1].ch == L' ') {
        --last;
    }
    attr_t face = Base(control) | A_REVERSE;
    attr_t text = face | (control.isDefault || control.focused ? A_BOLD : A_NORMAL);
    Fill(cells.row0, cells.col0, cells.col1, face);
    // The angles are reserved first and the brackets get what remains, each pair only where three
    // cells are available. For a focused default button in columns 10 to 21 labelled OK, inner is
    // 11 to 20, room is 8 and start is 15, so the brackets land in 14 and 17.
    bool angles = control.isDefault && cells.Width() >= 3;
    int inner0 = cells.col0 + (angles ? 1 : 0);
    int inner1 = cells.col1 - (angles ? 1 : 0);
    bool brackets = control.focused && inner1 - inner0 + 1 >= 3;
    int room = inner1 - inner0 + 1 - (brackets ? 2 : 0);
    int labelCells = std::min(CellsOf(label.glyphs, first, last), room);
    int start = inner0 + (brackets ? 1 : 0) + (room - labelCells) / 2;
    // Takes the number of cells really used: a double-width character that does not fit at the cut
    // leaves one over, and the closing bracket must follow the text directly.
    labelCells = DrawLabel(cells.row0, start, labelCells, label, first, last, text);
    if (brackets) {
        Put(cells.row0, start - 1, L'[', text);
        Put(cells.row0, start + labelCells, L']', text);
    }
    if (angles) {
        Put(cells.row0, cells.col0, L'<', text);
        Put(cells.row0, cells.col1, L'>', text);
    }
    if (control.focused && control.enabled && cursor != nullptr) {
        cursor->show = true;
        cursor->row = cells.row0;
        cursor->col = start;
    }
}

// The mark takes the first three cells, the fourth stays as a gap and the label starts at the
// fifth. In a control of four cells or fewer the label's width is not positive, so none of it is
// drawn.
void PaintCheckBox(const ControlView& control, const CellRect& cells, Cursor* cursor) {
    attr_t attr = Base(control);
    Put(cells.row0, cells.col0, L'[', attr);
    Put(cells.row0, cells.col0 + 1, control.checked ? L'x' : L' ', attr);
    Put(cells.row0, cells.col0 + 2, L']', attr);
    Label label = MakeLabel(control.text, false);
    DrawLabel(cells.row0, cells.col0 + 4, cells.Width() - 4, label, 0, label.glyphs.size(),
              attr | (control.focused ? A_BOLD : A_NORMAL));
    if (control.focused && control.enabled && cursor != nullptr) {
        *cursor = {true, cells.row0, cells.col0 + 1};
    }
}

void PaintItem(int row, int col0, int col1, const std::string& text, attr_t attr) {
    // Filled first so that a highlight spans the whole row and not just the text.
    Fill(row, col0, col1, attr);
    std::vector<Glyph> glyphs = AnsiGlyphs(text);
    DrawGlyphs(row, col0, col1 - col0 + 1, glyphs, 0, glyphs.size(),
               [attr](size_t) { return attr; });
}

// The scroll marks on the right edge of a list: arrows at both ends and a thumb between.
void PaintScrollMarks(const CellRect& list, int top, int count, int rows, attr_t attr) {
    // Each arrow needs a row of its own.
    if (rows < 2) {
        return;
    }
    bool scrolls = count > rows;
    attr_t markAttr = scrolls ? attr : attr | A_DIM;
    PutLine(list.row0 + 1, list.col1, ACS_UARROW, markAttr);
    PutLine(list.row1 - 1, list.col1, ACS_DARROW, markAttr);
    if (scrolls && rows > 2) {
        int track = rows - 2;
        int span = count - rows;
        // Maps the range of top, 0 to span, onto the rows between the arrows. With 20 items in 8
        // rows the track is 6 and span 12: top 0 gives 0, top 6 gives 2 and top 12 gives 5, the
        // last row of the track.
        int thumb = span > 0 ? top * (track - 1) / span : 0;
        PutLine(list.row0 + 2 + thumb, list.col1, ACS_CKBOARD, attr);
    }
}

void PaintListBox(const ControlView& control, const CellRect& cells, ScrollState& state,
                  Cursor* cursor) {
    attr_t attr = Base(control);
    // The frame takes a cell on each side, so anything smaller has no room for an item. Returning
    // here leaves the remembered scroll position untouched.
    if (cells.Height() < 3 || cells.Width() < 3) {
        return;
    }
    Frame(cells, attr | (control.focused ? A_BOLD : A_NORMAL));
    int rows = ListItemRows(cells);
    // Also stores the clamped top and the selection seen, which makes painting the step that
    // settles a wheel movement.
    int top = ListTop(state, control, rows);
    int count = static_cast<int>(control.items.size());
    for (int row = 0; row < rows; ++row) {
        int item = top + row;
        if (item >= count) {
            break;
        }
        bool selected = item == control.selected;
        attr_t itemAttr =
            selected ? attr | A_REVERSE | (control.focused ? A_BOLD : A_NORMAL) : attr;
        PaintItem(cells.row0 + 1 + row, cells.col0 + 1, cells.col1 - 1,
                  control.items[static_cast<size_t>(item)], itemAttr);
    }
    // The marks replace part of the frame's right edge, which is why items end at col1 - 1.
    // LBS_DISABLENOSCROLL shows them, dimmed, even when everything fits.
    if ((control.style & WS_VSCROLL) != 0 &&
        ((control.style & LBS_DISABLENOSCROLL) != 0 || count > rows)) {
        PaintScrollMarks(cells, top, count, rows, attr);
    }
    if (control.focused && control.enabled && cursor != nullptr) {
        // The wheel can move the selection out of view; the cursor then goes to the first row
        // shown.
        int shown =
            control.selected >= top && control.selected < top + rows ? control.selected - top : 0;
        *cursor = {true, cells.row0 + 1 + shown, cells.col0 + 1};
    }
}

// Draws the closed field, with the last cell kept for the arrow. The open list is painted
// separately, after the dialogs, so that it lies over them.
void PaintComboBox(const ControlView& control, const CellRect& cells, Cursor* cursor) {
    attr_t attr = Base(control);
    attr_t field = attr | (control.focused ? A_REVERSE : A_UNDERLINE);
    PaintItem(cells.row0, cells.col0, cells.col1 - 1, control.text, field);
    PutLine(cells.row0, cells.col1, ACS_DARROW, attr | A_REVERSE);
    if (control.focused && control.enabled && cursor != nullptr) {
        *cursor = {true, cells.row0, cells.col0};
    }
}

void PaintControl(const ControlView& control, const CellRect& cells, ScrollState& state,
                  Cursor* cursor) {
    switch (control.kind) {
    case WindowKind::Static:
        PaintStatic(control, cells);
        return;
    case WindowKind::Edit:
        PaintEdit(control, cells, state, cursor);
        return;
    case WindowKind::Button:
        // Button styles other than BS_AUTOCHECKBOX are drawn as push buttons.
        if ((control.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
            PaintCheckBox(control, cells, cursor);
        } else {
            PaintPushButton(control, cells, cursor);
        }
        return;
    case WindowKind::ListBox:
        PaintListBox(control, cells, state, cursor);
        return;
    case WindowKind::ComboBox:
        PaintComboBox(control, cells, cursor);
        return;
    case WindowKind::Dialog:
        return;
    }
}

// Null means no icon is drawn.
const wchar_t* IconSymbol(UINT icon) {
    switch (icon & MB_ICONMASK) {
    case MB_ICONHAND:
        return L"(X)";
    case MB_ICONQUESTION:
        return L"(?)";
    case MB_ICONEXCLAMATION:
        return L"(!)";
    case MB_ICONASTERISK:
        return L"(i)";
    default:
        return nullptr;
    }
}

void PaintCaptionBar(int row, int col0, int col1, const std::string& caption, bool active,
                     bool closeBox) {
    attr_t bar = active ? A_REVERSE | A_BOLD : A_REVERSE | A_DIM;
    Fill(row, col0, col1, bar);
    std::vector<Glyph> glyphs = AnsiGlyphs(caption);
    // Two cells go to the margins and four to the close box with a gap before it. A bar in columns
    // 1 to 40 has 34 cells of text from column 2, and the close box stands in 37 to 39.
    // TtyDisplay::Mouse tests these same columns, so both must change together.
    int room = col1 - col0 + 1 - 2 - (closeBox ? 4 : 0);
    DrawGlyphs(row, col0 + 1, room, glyphs, 0, glyphs.size(), [bar](size_t) { return bar; });
    if (closeBox && col1 - col0 >= 6) {
        Put(row, col1 - 3, L'[', bar);
        Put(row, col1 - 2, L'x', bar);
        Put(row, col1 - 1, L']', bar);
    }
}

} // namespace

// Erasing and resetting the map belong together: after erase no cell holds part of a double-width
// character, so each starts as Single. Taking COLS and LINES here also adapts the map to a resized
// terminal.
void StartFrame() {
    erase();
    FrameCells& frame = Drawn();
    frame.cols = COLS;
    frame.cells.assign(static_cast<size_t>(std::max(0, LINES * COLS)), CellKind::Single);
}

// Without an entry in listSeen, the next ListTop treats the selection as new and scrolls it into
// view.
void ScrollState::Forget(const DialogView& dialog) {
    for (const ControlView& control : dialog.controls) {
        listTop.erase(control.hwnd);
        listSeen.erase(control.hwnd);
        editFirst.erase(control.hwnd);
    }
}

int FirstShown(int top, int count, int rows, int16_t selected, bool followSelection) {
    if (rows < 1) {
        return 0;
    }
    // A negative selection means none. Otherwise the list moves as little as possible: a selection
    // above becomes the first row, one below the last. With top 0, 5 rows and selection 7, top
    // becomes 3.
    if (followSelection && selected >= 0) {
        if (selected < top) {
            top = selected;
        } else if (selected >= top + rows) {
            top = selected - rows + 1;
        }
    }
    // Pulls back a top beyond either end, as the wheel can leave it. A list shorter than its rows
    // stays at 0.
    return std::clamp(top, 0, std::max(0, count - rows));
}

int ListTop(ScrollState& state, const ControlView& list, int rows) {
    auto seen = state.listSeen.find(list.hwnd);
    // Following the selection only when it has changed lets the wheel scroll away from it;
    // following it in each frame would snap the list back.
    bool moved = seen == state.listSeen.end() || seen->second != list.selected;
    state.listSeen[list.hwnd] = list.selected;
    int& top = state.listTop[list.hwnd];
    top = FirstShown(top, static_cast<int>(list.items.size()), rows, list.selected, moved);
    return top;
}

void PaintDialog(const DialogView& dialog, bool active, Size terminal, ScrollState& state,
                 Cursor* cursor) {
    DialogPlace place = PlaceDialog(dialog, terminal);
    // A minimized dialog is just its caption in brackets at the left of the bottom row, cut to 30
    // cells or to the terminal's width. Its controls are not painted.
    if (dialog.iconic) {
        std::vector<Glyph> glyphs = AnsiGlyphs(dialog.caption);
        int row = terminal.rows - 1;
        Put(row, 0, L'[', A_REVERSE);
        int used = DrawGlyphs(row, 1, std::min(terminal.cols - 2, 30), glyphs, 0, glyphs.size(),
                              [](size_t) { return A_REVERSE; });
        Put(row, 1 + used, L']', A_REVERSE);
        return;
    }
    // Clears the area first, so that dialogs painted earlier do not show through.
    FillRect(place.frame, A_NORMAL);
    Frame(place.frame, active ? A_BOLD : A_NORMAL);
    CellRect inside = place.Interior();
    PaintCaptionBar(place.captionRow, inside.col0, inside.col1, dialog.caption, active, true);
    for (const ControlView& control : dialog.controls) {
        if (!control.visible) {
            continue;
        }
        CellRect cells = PlaceControl(control, dialog, place);
        if (cells.Empty()) {
            continue;
        }
        // Inactive dialogs get no cursor to fill in, so a focused control in one of them cannot
        // claim it.
        PaintControl(control, cells, state, active ? cursor : nullptr);
    }
}

// The line ranges in the result index the glyphs of box.text. PaintBox must therefore be given a
// place made from the same text.
BoxPlace PlaceBoxModel(const BoxModel& box, const std::optional<CellRect>& over, Size terminal) {
    return PlaceBox(AnsiGlyphs(box.caption), AnsiGlyphs(box.text), box.buttons, over, terminal);
}

void PaintBox(const BoxModel& box, const BoxPlace& place) {
    FillRect(place.frame, A_NORMAL);
    Frame(place.frame, A_BOLD);
    PaintCaptionBar(place.captionRow, place.frame.col0 + 1, place.frame.col1 - 1, box.caption, true,
                    false);
    if (const wchar_t* symbol = IconSymbol(box.icon); symbol != nullptr) {
        for (int i = 0; symbol[i] != L'\0'; ++i) {
            Put(place.textRow, place.iconCol + i, symbol[i], A_BOLD);
        }
    }
    std::vector<Glyph> text = AnsiGlyphs(box.text);
    // Stops one cell short of the frame to leave a column for the scroll marks. With textCol 8 and
    // the frame's edge at 40, text fills 8 to 38 and the marks stand in 39.
    int width = place.frame.col1 - 1 - place.textCol;
    size_t first = place.FirstLine(box.firstLine);
    for (int row = 0; row < place.textRows; ++row) {
        // The index is not checked here: first plus textRows must not exceed the number of lines.
        const LineRange& line = place.lines[first + static_cast<size_t>(row)];
        DrawGlyphs(place.textRow + row, place.textCol, width, text, line.first, line.last,
                   [](size_t) { return A_NORMAL; });
    }
    if (place.Scrolls()) {
        // Marks in the column left free beside the text: more above, more below.
        int col = place.frame.col1 - 1;
        bool above = first > 0;
        // With 20 lines and 8 rows, first at 12 shows the last line, so the lower arrow is dimmed.
        bool below = first + static_cast<size_t>(place.textRows) < place.lines.size();
        PutLine(place.textRow, col, ACS_UARROW, above ? A_BOLD : A_DIM);
        PutLine(place.textRow + place.textRows - 1, col, ACS_DARROW, below ? A_BOLD : A_DIM);
    }
    for (size_t i = 0; i < box.buttons.size() && i < place.buttons.size(); ++i) {
        const CellRect& cells = place.buttons[i];
        bool focused = i == box.focus;
        attr_t face = A_REVERSE | (focused ? A_BOLD : A_NORMAL);
        Fill(cells.row0, cells.col0, cells.col1, face);
        Label label;
        label.glyphs = Utf8Glyphs(ButtonLabel(box.buttons[i]));
        // The first letter is underlined because BoxKey accepts the first character of a button's
        // label as its key.
        label.mnemonic = 0;
        int labelCells = CellsOf(label.glyphs);
        int start = cells.col0 + (cells.Width() - labelCells) / 2;
        DrawLabel(cells.row0, start, labelCells, label, 0, label.glyphs.size(), face);
        if (focused) {
            Put(cells.row0, cells.col0, L'<', face);
            Put(cells.row0, cells.col1, L'>', face);
        }
    }
}

void PaintTooSmall(Size terminal, Size needed) {
    std::string sizes = "needs " + std::to_string(needed.cols) + "x" + std::to_string(needed.rows) +
                        ", is " + std::to_string(terminal.cols) + "x" +
                        std::to_string(terminal.rows);
    std::string line = "Terminal too small for the dialog: " + sizes;
    // The text is plain ASCII, so its length equals its cells. "needs 90x30, is 80x24" makes the
    // long form 56 characters; on a narrower terminal the short form is used, and DrawGlyphs cuts
    // what still does not fit.
    if (static_cast<int>(line.size()) > terminal.cols) {
        line = "Too small: " + sizes;
    }
    std::vector<Glyph> glyphs = Utf8Glyphs(line);
    DrawGlyphs(0, 0, terminal.cols, glyphs, 0, glyphs.size(), [](size_t) { return A_BOLD; });
}

void PaintKeyHint(Size terminal, int lowestRow) {
    static const std::string HINT =
        "Tab: next field   Enter: default button   Esc: cancel   Alt+letter: underlined item";
    int row = terminal.rows - 1;
    if (row <= lowestRow || static_cast<int>(HINT.size()) > terminal.cols) {
        return;
    }
    std::vector<Glyph> glyphs = Utf8Glyphs(HINT);
    DrawGlyphs(row, 0, terminal.cols, glyphs, 0, glyphs.size(), [](size_t) { return A_DIM; });
}

CellRect DropDownRect(const ControlView& combo, const CellRect& field, Size terminal) {
    // At least one row, so an empty list still opens as a visible box.
    int rows = std::clamp(static_cast<int>(combo.items.size()), 1, DROP_DOWN_ROWS);
    CellRect list{field.row0 + 1, field.col0, field.row0 + rows + 2, field.col1};
    // Opens upwards if the list would pass the bottom and there is room above. With 3 items, a
    // field in row 20 and 24 rows, 21 to 25 becomes 15 to 19. If neither side has room it stays
    // below, and the rows off the screen are not drawn.
    if (list.row1 >= terminal.rows && field.row0 - rows - 2 >= 0) {
        list.row0 = field.row0 - rows - 2;
        list.row1 = field.row0 - 1;
    }
    return list;
}

// Keeps no state: the top follows from the selection alone, so painting and hit-testing a click
// agree. With 20 items, 8 rows and selection 10 it is 3.
int DropDownTop(const ControlView& combo, const CellRect& list) {
    int rows = ListItemRows(list);
    int count = static_cast<int>(combo.items.size());
    return FirstShown(0, count, rows, combo.selected, true);
}

void PaintDropDown(const ControlView& combo, const CellRect& list) {
    FillRect(list, A_NORMAL);
    Frame(list, A_BOLD);
    int rows = ListItemRows(list);
    int top = DropDownTop(combo, list);
    for (int row = 0; row < rows; ++row) {
        int item = top + row;
        if (item >= static_cast<int>(combo.items.size())) {
            break;
        }
        attr_t attr = item == combo.selected ? A_REVERSE : A_NORMAL;
        PaintItem(list.row0 + 1 + row, list.col0 + 1, list.col1 - 1,
                  combo.items[static_cast<size_t>(item)], attr);
    }
}

} // namespace host::tty
