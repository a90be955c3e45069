/*
 * Paints a dialog and its controls from a DialogView, and turns mouse points back into controls,
 * list items, scroll bar parts and text offsets. Painting and hit testing take their rectangles
 * from the same functions, so a change of geometry there reaches both. Views are in unscaled
 * pixels and surfaces in scaled ones; the scale is applied as rectangles are made. PaintState
 * keeps the scroll positions between calls: painting brings them up to date and HitTest and
 * EditOffsetAt only read them, so they answer for the last paint.
 */
#include "display/gui/controls.h"

#include <algorithm>

#include "display/gui/primitives.h"
#include "fs/dos_names.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr int TEXT_MARGIN = 1; // between an edit box's border and its text
// The side of the square, in unscaled pixels, outline included.
constexpr int CHECK_BOX = 12;

Pixel TextColour(bool enabled) {
    return enabled ? colour::BLACK : DISABLED_TEXT;
}

// True only when all the bits are set, so a style made of several bits is not taken for one that
// shares a few of them.
bool HasStyle(DWORD style, DWORD bits) {
    return (style & bits) == bits;
}

void PaintStatic(Surface& surface, const Rect& rect, const ControlView& control, Font& font,
                 int s) {
    ClipScope clip(surface, rect);
    ShownLabel label = LabelOf(control.text, HasStyle(control.style, SS_NOPREFIX));
    // The low four bits hold one value, not separate flags, so they are compared as a whole.
    DWORD kind = control.style & 0x0F;
    Pixel ink = TextColour(control.enabled);
    if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT) {
        DrawLabel(surface, font, rect.x0, rect.y0, label, ink, s); // one line, no wrapping
        return;
    }
    // Wrapped lines keep the mnemonic on the line it falls in.
    std::vector<std::u32string> lines = WrapLines(label.text, rect.Width(), font);
    int y = rect.y0;
    int offset = 0;
    for (const std::u32string& line : lines) {
        ShownLabel part{line, -1};
        // Moves the mnemonic's index from the whole label to this line. "Save file" with mnemonic
        // 5 wraps into "Save" and "file": the second line starts at offset 5, so its mnemonic is
        // 0. An index of -1 matches no line.
        if (label.mnemonic >= offset && label.mnemonic < offset + static_cast<int>(line.size())) {
            part.mnemonic = label.mnemonic - offset;
        }
        int width = font.Width(line);
        int x = kind == SS_CENTER  ? rect.x0 + (rect.Width() - width) / 2
                : kind == SS_RIGHT ? rect.x1 - width
                                   : rect.x0;
        DrawLabel(surface, font, x, y, part, ink, s);
        // The 1 counts the character dropped at the break, which is in neither line; without it
        // the underline would drift by one for each line.
        offset += static_cast<int>(line.size()) + 1;
        y += font.CellHeight();
    }
}

// Draws every button that is not a push button. The square is centred on the control's height, and
// the clip is set only after it, so it limits just the label and the focus rectangle.
void PaintCheckBox(Surface& surface, const Rect& rect, const ControlView& control, bool active,
                   Font& font, int s) {
    int top = rect.y0 + (rect.Height() - CHECK_BOX * s) / 2;
    Rect box{rect.x0, top, rect.x0 + CHECK_BOX * s, top + CHECK_BOX * s};
    surface.Fill(box, colour::WHITE);
    DrawOutline(surface, box, s, colour::BLACK);
    if (control.checked) {
        // Two diagonals of scale-sized squares make the cross. The outline takes one unit at each
        // side, so 10 steps fill the 12 unit box from corner to corner.
        for (int i = 0; i < CHECK_BOX - 2; ++i) {
            surface.Fill({box.x0 + (1 + i) * s, box.y0 + (1 + i) * s, box.x0 + (2 + i) * s,
                          box.y0 + (2 + i) * s},
                         colour::BLACK);
            surface.Fill({box.x1 - (2 + i) * s, box.y0 + (1 + i) * s, box.x1 - (1 + i) * s,
                          box.y0 + (2 + i) * s},
                         colour::BLACK);
        }
    }
    ShownLabel label = LabelOf(control.text, false);
    int x = box.x1 + 4 * s;
    int y = rect.y0 + (rect.Height() - font.CellHeight()) / 2;
    ClipScope clip(surface, rect);
    DrawLabel(surface, font, x, y, label, TextColour(control.enabled), s);
    if (control.focused && active) {
        DrawFocusRect(surface, {x - s, y, x + font.Width(label.text) + s, y + font.CellHeight()},
                      s);
    }
}

void PaintEdit(Surface& surface, const Rect& rect, const ControlView& control, bool active,
               Font& font, int s, PaintState& state) {
    Rect inside = DrawEdge(surface, rect, Edge::Sunken, s);
    surface.Fill(inside, colour::WHITE);
    Rect textArea{inside.x0 + TEXT_MARGIN * s, inside.y0, inside.x1 - s, inside.y1};
    std::u32string text = AnsiText(control.text);
    // The view counts the caret and selection in bytes of the ANSI text, while drawing works in
    // characters; a double-byte character would otherwise put them off by one.
    int caret = CharIndex(control.text, control.caret);
    int selStart = CharIndex(control.text, control.selStart);
    int selEnd = CharIndex(control.text, control.selEnd);
    // Scroll sideways so that the caret shows.
    int& first = state.editFirst[control.hwnd];
    // The text may have become shorter since the last paint, and substr throws when its start is
    // past the end.
    first = std::clamp(first, 0, static_cast<int>(text.size()));
    if (caret < first) {
        first = caret;
    }
    // One scaled pixel is kept free for the caret itself. With characters 8 wide, a width of 101
    // at scale 1 and the caret at 20, first stops at 8: the 12 characters before the caret take 96
    // of the 100 left.
    while (first < caret && font.Width(text.substr(static_cast<size_t>(first)),
                                       static_cast<size_t>(caret - first)) > textArea.Width() - s) {
        ++first;
    }
    std::u32string shown = text.substr(static_cast<size_t>(first));
    int y = inside.y0 + (inside.Height() - font.CellHeight()) / 2;
    bool showFocus = control.focused && active;
    ClipScope clip(surface, textArea);
    int x = textArea.x0;
    // Drawn character by character so that each selected one gets its own background; the clip
    // cuts off what runs past the right border. Without focus, or in an inactive window, the
    // selection is not shown.
    for (size_t i = 0; i < shown.size(); ++i) {
        int index = first + static_cast<int>(i);
        bool selected = showFocus && index >= selStart && index < selEnd;
        int advance = font.Advance(shown[i]);
        if (selected) {
            surface.Fill({x, y, x + advance, y + font.CellHeight()}, colour::NAVY);
        }
        font.Draw(surface, x, y, shown.substr(i, 1),
                  selected ? colour::WHITE : TextColour(control.enabled));
        x += advance;
    }
    // The caret is a bar one unit wide, shown only when the selection is empty.
    if (showFocus && selStart == selEnd) {
        int cx = textArea.x0 + font.Width(shown, static_cast<size_t>(caret - first));
        surface.Fill({cx, y, cx + s, y + font.CellHeight()}, colour::BLACK);
    }
}

// The thumb stands for the first item shown: its top travels from just below the up arrow
// (first 0) to just above the down arrow (the last first there is, range), the arrows' and the
// thumb's black outlines shared.
int ThumbTop(const Rect& bar, int first, int range, int s) {
    int w = bar.Width();
    // A bar 16 wide and 100 high at scale 1 gives tops from 15 to 15 + 54 = 69; with range 10,
    // first 5 gives 42. Multiplying before dividing keeps the precision, and the max avoids a
    // division by zero when nothing scrolls.
    return bar.y0 + w - s + (bar.Height() - 3 * w + 2 * s) * first / std::max(range, 1);
}

void PaintScrollBar(Surface& surface, const Rect& bar, int first, int visible, int total, int s) {
    surface.Fill(bar, colour::LIGHT_GREY);
    int w = bar.Width();
    // When every item fits, the bar stays but its arrows are grey and it has no thumb.
    bool scrolls = total > visible;
    Pixel arrow = scrolls ? colour::BLACK : DISABLED_TEXT;
    Rect up{bar.x0, bar.y0, bar.x1, bar.y0 + w};
    Rect down{bar.x0, bar.y1 - w, bar.x1, bar.y1};
    for (const Rect& button : {up, down}) {
        surface.Fill(button, colour::LIGHT_GREY);
        DrawOutline(surface, button, s, colour::BLACK);
        DrawEdge(surface, button.Inset(s), Edge::Raised, s);
    }
    DrawArrow(surface, up, Direction::Up, arrow, s);
    DrawArrow(surface, down, Direction::Down, arrow, s);
    if (!scrolls) {
        return;
    }
    // The range must be the one ScrollRange gives, or the thumb would be drawn away from where
    // ListThumb lets the mouse find it.
    int top = ThumbTop(bar, first, total - visible, s);
    Rect thumb{bar.x0, top, bar.x1, top + w};
    surface.Fill(thumb, colour::LIGHT_GREY);
    DrawOutline(surface, thumb, s, colour::BLACK);
    DrawEdge(surface, thumb.Inset(s), Edge::Raised, s);
}

// The list's item rows and, when it has one, its scroll bar.
struct ListParts {
    Rect items;
    Rect bar;
};

ListParts PartsOfList(const Rect& rect, const ControlView& list, int s) {
    // The rows lie inside the two-unit sunken edge, but the bar takes the control's full height
    // and covers the edge on its side. Without WS_VSCROLL the bar stays empty, which callers test
    // for.
    Rect inside = rect.Inset(2 * s);
    ListParts parts{inside, {}};
    if ((list.style & WS_VSCROLL) != 0) {
        int w = SCROLL_BAR_WIDTH * s;
        parts.bar = {rect.x1 - w, rect.y0, rect.x1, rect.y1};
        parts.items.x1 = parts.bar.x0;
    }
    return parts;
}

// Draws rows from item first, which must not be negative, until the area is full. The last row may
// be cut by the clip. A selected of -1 marks no row.
void PaintItems(Surface& surface, const Rect& area, const std::vector<std::string>& items,
                int first, int16_t selected, bool focused, bool enabled, Font& font, int s) {
    ClipScope clip(surface, area);
    int height = CELL_HEIGHT * s;
    for (int i = first; i < static_cast<int>(items.size()); ++i) {
        int y = area.y0 + (i - first) * height;
        if (y >= area.y1) {
            break;
        }
        Rect row{area.x0, y, area.x1, y + height};
        bool isSelected = i == selected;
        if (isSelected) {
            surface.Fill(row, colour::NAVY);
        }
        font.Draw(surface, row.x0 + 2 * s, y, AnsiText(items[static_cast<size_t>(i)]),
                  isSelected ? colour::WHITE : TextColour(enabled));
        if (isSelected && focused) {
            DrawFocusRect(surface, row, s);
        }
    }
}

void PaintListBox(Surface& surface, const DialogView& dialog, const Rect& rect,
                  const ControlView& list, bool active, Font& font, int s, PaintState& state) {
    Rect inside = DrawEdge(surface, rect, Edge::Sunken, s);
    surface.Fill(inside, colour::WHITE);
    ListParts parts = PartsOfList(rect, list, s);
    int visible = VisibleItems(dialog, list, s);
    // Settles the scroll position before the rows are drawn and stores it, so that HitTest finds
    // the same items under the mouse.
    int first = FirstShown(state, list, visible);
    PaintItems(surface, parts.items, list.items, first, list.selected, list.focused && active,
               list.enabled, font, s);
    if (!parts.bar.Empty()) {
        PaintScrollBar(surface, parts.bar, first, visible, static_cast<int>(list.items.size()), s);
    }
}

// Paints only the closed field, with combo.text in it rather than the selected item; the open list
// is left to PaintDropList.
void PaintCombo(Surface& surface, const DialogView& dialog, const ControlView& combo, bool active,
                Font& font, int s) {
    Rect field = ComboField(dialog, combo, s);
    Rect inside = DrawEdge(surface, field, Edge::Sunken, s);
    surface.Fill(inside, colour::WHITE);
    int w = SCROLL_BAR_WIDTH * s;
    Rect button{field.x1 - w, field.y0, field.x1, field.y1};
    surface.Fill(button, colour::LIGHT_GREY);
    DrawOutline(surface, button, s, colour::BLACK);
    DrawEdge(surface, button.Inset(s), Edge::Raised, s);
    DrawArrow(surface, button, Direction::Down, combo.enabled ? colour::BLACK : DISABLED_TEXT, s);
    // The text ends where the button begins, as the button covers the field's right edge.
    Rect text{inside.x0, inside.y0, button.x0, inside.y1};
    bool focus = combo.focused && active;
    if (focus) {
        surface.Fill(text.Inset(s), colour::NAVY);
    }
    ClipScope clip(surface, text);
    int y = text.y0 + (text.Height() - font.CellHeight()) / 2;
    font.Draw(surface, text.x0 + 2 * s, y, AnsiText(combo.text),
              focus ? colour::WHITE : TextColour(combo.enabled));
    if (focus) {
        DrawFocusRect(surface, text.Inset(s), s);
    }
}

void PaintDropList(Surface& surface, const DialogView& dialog, const ControlView& combo, Font& font,
                   int s, PaintState& state) {
    Rect list = DropListRect(dialog, combo, s);
    surface.Fill(list, colour::WHITE);
    DrawOutline(surface, list, s, colour::BLACK);
    Rect area = list.Inset(s);
    int visible = area.Height() / (CELL_HEIGHT * s);
    int count = static_cast<int>(combo.items.size());
    int& first = state.listTop[combo.hwnd];
    first = std::clamp(first, 0, std::max(0, count - visible));
    // Unlike FirstShown, this brings the selection back into view at every paint, as the top row
    // where the end of the list allows: of 20 items with 5 visible, selecting 7 makes first 7,
    // selecting 18 makes it 15.
    if (combo.selected >= 0 && (combo.selected < first || combo.selected >= first + visible)) {
        first = std::clamp<int>(combo.selected, 0, std::max(0, count - visible));
    }
    PaintItems(surface, area, combo.items, first, combo.selected, false, true, font, s);
}

} // namespace

bool IsPushButton(const ControlView& control) {
    return IsPushButtonStyle(control.style);
}

// The rectangle is in surface pixels, so dialogs and message boxes can share this. A default
// button keeps its outer size; its thicker border makes the face smaller.
void DrawButton(Surface& surface, const Rect& rect, const ControlView& control, bool active,
                bool pressed, Font& font, int s) {
    // The outline with its corners left out, heavier for the default button.
    int border = control.isDefault ? 2 * s : s;
    surface.Fill({rect.x0 + s, rect.y0, rect.x1 - s, rect.y0 + border}, colour::BLACK);
    surface.Fill({rect.x0 + s, rect.y1 - border, rect.x1 - s, rect.y1}, colour::BLACK);
    surface.Fill({rect.x0, rect.y0 + s, rect.x0 + border, rect.y1 - s}, colour::BLACK);
    surface.Fill({rect.x1 - border, rect.y0 + s, rect.x1, rect.y1 - s}, colour::BLACK);
    Rect face = rect.Inset(border);
    surface.Fill(face, colour::LIGHT_GREY);
    DrawEdge(surface, face, pressed ? Edge::Pressed : Edge::Raised, s);

    ShownLabel label = LabelOf(control.text, false);
    int width = font.Width(label.text);
    int x = face.x0 + (face.Width() - width) / 2;
    int y = face.y0 + (face.Height() - font.CellHeight()) / 2;
    // The label moves down and right by one unit with the pressed face; the focus rectangle
    // follows, as it is placed from the same x and y.
    if (pressed) {
        x += s;
        y += s;
    }
    {
        ClipScope clip(surface, face.Inset(s));
        DrawLabel(surface, font, x, y, label, TextColour(control.enabled), s);
    }
    if (control.focused && active) {
        // Around the text, not counting the blanks some labels are padded with.
        size_t lead = label.text.find_first_not_of(U' ');
        size_t last = label.text.find_last_not_of(U' ');
        // A blank or empty label gets no focus rectangle. For "  OK " lead is 2 and last is 3, so
        // the rectangle runs from the width of two characters to the width of four.
        if (lead != std::u32string::npos) {
            int x0 = x + font.Width(label.text, lead);
            int x1 = x + font.Width(label.text, last + 1);
            Rect around{x0 - 2 * s, y, x1 + 2 * s, y + font.CellHeight()};
            DrawFocusRect(surface, around.Intersect(face.Inset(s)), s);
        }
    }
}

// Drops what is remembered under the handles of the dialog's controls; a later control given the
// same handle would otherwise start scrolled. The pressed and dropped fields are not touched.
void PaintState::Forget(const DialogView& dialog) {
    for (const ControlView& control : dialog.controls) {
        listTop.erase(control.hwnd);
        listSeen.erase(control.hwnd);
        editFirst.erase(control.hwnd);
    }
}

// Width and height are already scaled, while the frame sizes are scaled here. The system menu is a
// square at the caption's left end and overlaps it; the client area starts right below the
// caption.
WindowParts PartsOf(int width, int height, int s) {
    WindowParts parts;
    parts.window = {0, 0, width, height};
    int fx = DIALOG_FRAME_X * s;
    int fy = DIALOG_FRAME_Y * s;
    parts.caption = {fx, fy, width - fx, fy + CAPTION_HEIGHT * s};
    parts.systemMenu = {fx, fy, fx + CAPTION_HEIGHT * s, fy + CAPTION_HEIGHT * s};
    parts.client = {fx, parts.caption.y1, width - fx, height - fy};
    return parts;
}

// Works from the outside in, each fill covering the middle of the one before and leaving a ring of
// it. The last fill wipes the client area, so controls must be painted afterwards.
void PaintWindowFrame(Surface& surface, const WindowParts& parts, const std::u32string& caption,
                      bool active, Font& font, int s) {
    // The frame: black, the band in the caption's colour, black.
    surface.Fill(parts.window, colour::BLACK);
    surface.Fill(parts.window.Inset(s), active ? colour::NAVY : colour::WHITE);
    // One unit larger than caption and client together, which leaves the black line inside the
    // coloured band.
    Rect inner{parts.caption.x0 - s, parts.caption.y0 - s, parts.client.x1 + s,
               parts.client.y1 + s};
    surface.Fill(inner, colour::BLACK);

    // The caption bar, a black line below it, and the system-menu box at its left.
    Rect bar{parts.caption.x0, parts.caption.y0, parts.caption.x1, parts.caption.y1 - s};
    surface.Fill(bar, active ? colour::NAVY : colour::WHITE);
    Rect menu{parts.systemMenu.x0, parts.systemMenu.y0, parts.systemMenu.x1 - s, bar.y1};
    surface.Fill(menu, colour::LIGHT_GREY);
    surface.Fill({menu.x1, menu.y0, menu.x1 + s, menu.y1}, colour::BLACK);
    int barHeight = 3 * s;
    int barTop = menu.y0 + (menu.Height() - barHeight) / 2;
    Rect dash{menu.x0 + 3 * s, barTop, menu.x1 - 3 * s, barTop + barHeight};
    // The shadow goes first, one unit down and right, so that the white dash covers all but its
    // lower and right edges.
    surface.Fill({dash.x0 + s, dash.y0 + s, dash.x1 + s, dash.y1 + s}, colour::DARK_GREY);
    surface.Fill(dash, colour::WHITE);
    DrawOutline(surface, dash, s, colour::BLACK);

    Rect title{menu.x1 + s, bar.y0, bar.x1, bar.y1};
    {
        ClipScope clip(surface, title);
        int width = font.Width(caption);
        // A caption too wide for the bar starts at the left, so its beginning shows and its end is
        // clipped.
        int x = title.x0 + std::max(0, (title.Width() - width) / 2);
        int y = title.y0 + (title.Height() - font.CellHeight()) / 2 + s / 2;
        font.Draw(surface, x, y, caption, active ? colour::WHITE : colour::BLACK);
    }
    surface.Fill(parts.client, colour::WHITE);
}

// The window's own rectangle with its corner at 0, 0; where it stands on the screen is left out.
Rect DialogBounds(const DialogView& dialog, int s) {
    return {0, 0, (dialog.rect.right - dialog.rect.left) * s,
            (dialog.rect.bottom - dialog.rect.top) * s};
}

Rect ControlRect(const DialogView& dialog, const ControlView& control, int s) {
    // Control rectangles count from the client area, surfaces from the window's corner. With the
    // window at 100, its client at 104 and a control at 10, the left edge at scale 2 is (4 + 10) *
    // 2 = 28.
    int ox = dialog.client.left - dialog.rect.left;
    int oy = dialog.client.top - dialog.rect.top;
    return {(ox + control.rect.left) * s, (oy + control.rect.top) * s,
            (ox + control.rect.right) * s, (oy + control.rect.bottom) * s};
}

Rect ComboField(const DialogView& dialog, const ControlView& combo, int s) {
    Rect rect = ControlRect(dialog, combo, s);
    // A combo box's rectangle includes the room for its open list; only the top of it is the
    // field.
    rect.y1 = std::min(rect.y1, rect.y0 + FIELD_HEIGHT * s);
    return rect;
}

Rect DropListRect(const DialogView& dialog, const ControlView& combo, int s) {
    Rect rect = ControlRect(dialog, combo, s);
    Rect field = ComboField(dialog, combo, s);
    // One row per item, up to what the rectangle holds below the field, and one row even for an
    // empty list. With 100 pixels below, rows 16 high and scale 1, at most (100 - 2) / 16 = 6 rows
    // fit.
    int rows = std::clamp(static_cast<int>(combo.items.size()), 1,
                          std::max(1, (rect.y1 - field.y1 - 2 * s) / (CELL_HEIGHT * s)));
    int height = rows * CELL_HEIGHT * s + 2 * s;
    WindowParts parts =
        PartsOf(DialogBounds(dialog, s).Width(), DialogBounds(dialog, s).Height(), s);
    Rect list{field.x0, field.y1, field.x1, field.y1 + height};
    if (list.y1 > parts.client.y1) {
        // No room below inside the window: the list opens above the field, or as far as fits.
        int above = field.y0 - height;
        list = above >= parts.client.y0 ? Rect{field.x0, above, field.x1, field.y0}
                                        : Rect{field.x0, field.y1, field.x1, parts.client.y1};
    }
    return list;
}

int VisibleItems(const DialogView& dialog, const ControlView& list, int s) {
    Rect rect = ControlRect(dialog, list, s);
    // Counts whole rows only, so the last item can be scrolled fully into view. The minimum of 1
    // keeps a very low list usable.
    return std::max(1, PartsOfList(rect, list, s).items.Height() / (CELL_HEIGHT * s));
}

// How far the first item shown can go: 0 when every item fits.
int ScrollRange(const DialogView& dialog, const ControlView& list, int s) {
    return std::max(0, static_cast<int>(list.items.size()) - VisibleItems(dialog, list, s));
}

Rect ListThumb(const DialogView& dialog, const ControlView& list, int first, int s) {
    Rect bar = PartsOfList(ControlRect(dialog, list, s), list, s).bar;
    int range = ScrollRange(dialog, list, s);
    // An empty rectangle means there is nothing to drag: no bar, or every item fits.
    if (bar.Empty() || range == 0) {
        return {};
    }
    int top = ThumbTop(bar, std::clamp(first, 0, range), range, s);
    return {bar.x0, top, bar.x1, top + bar.Width()};
}

// The inverse of ThumbTop: from where the thumb's top was dragged to the item that should come
// first. A thumb dragged past either end gives the first or last position.
int FirstForThumbAt(const DialogView& dialog, const ControlView& list, int top, int s) {
    Rect bar = PartsOfList(ControlRect(dialog, list, s), list, s).bar;
    int range = ScrollRange(dialog, list, s);
    int travel = bar.Height() - 3 * bar.Width() + 2 * s;
    // A bar too short for arrows and thumb leaves no travel, and the division below needs it above
    // zero.
    if (bar.Empty() || range == 0 || travel <= 0) {
        return 0;
    }
    int from = ThumbTop(bar, 0, range, s);
    // The nearest first item, as the thumb snaps to one when it is let go.
    int first = ((top - from) * range * 2 + travel) / (travel * 2);
    return std::clamp(first, 0, range);
}

int FirstShown(PaintState& state, const ControlView& list, int visible) {
    int count = static_cast<int>(list.items.size());
    int& first = state.listTop[list.hwnd];
    auto seen = state.listSeen.find(list.hwnd);
    // Only a changed selection moves the list. Otherwise each repaint would pull it back to the
    // selected item after the user had scrolled away.
    bool newSelection = seen == state.listSeen.end() || seen->second != list.selected;
    state.listSeen[list.hwnd] = list.selected;
    if (newSelection && list.selected >= 0) {
        if (list.selected < first) {
            first = list.selected;
        } else if (list.selected >= first + visible) {
            // Scrolls just far enough to make the selection the last row: with 6 visible, going to
            // item 10 from first 0 gives 5, showing items 5 to 10.
            first = list.selected - visible + 1;
        }
    }
    // Runs even when the selection is unchanged, as items may have been removed since.
    first = std::clamp(first, 0, std::max(0, count - visible));
    return first;
}

// Paints the frame, then the controls in the dialog's order, then the open drop list. The scroll
// positions in state are updated only for controls that are really drawn.
void PaintDialog(Surface& surface, const DialogView& dialog, bool active, Font& font, int s,
                 PaintState& state) {
    Rect bounds = DialogBounds(dialog, s);
    WindowParts parts = PartsOf(bounds.Width(), bounds.Height(), s);
    PaintWindowFrame(surface, parts, AnsiText(dialog.caption), active, font, s);
    ClipScope clip(surface, parts.client);
    const ControlView* dropped = nullptr;
    for (const ControlView& control : dialog.controls) {
        if (!control.visible) {
            continue;
        }
        Rect rect = ControlRect(dialog, control, s);
        // A repaint of another part of the window; a combo box may have its list open there.
        if (control.kind != WindowKind::ComboBox && rect.Intersect(surface.Clip()).Empty()) {
            continue;
        }
        switch (control.kind) {
        case WindowKind::Static:
            PaintStatic(surface, rect, control, font, s);
            break;
        case WindowKind::Button:
            if (IsPushButton(control)) {
                // A button held down looks released while the pointer is off it, though
                // state.pressed still names it.
                bool pressed = state.pressed == control.hwnd && state.pressedInside;
                DrawButton(surface, rect, control, active, pressed, font, s);
            } else {
                PaintCheckBox(surface, rect, control, active, font, s);
            }
            break;
        case WindowKind::Edit:
            PaintEdit(surface, rect, control, active, font, s, state);
            break;
        case WindowKind::ListBox:
            PaintListBox(surface, dialog, rect, control, active, font, s, state);
            break;
        case WindowKind::ComboBox:
            PaintCombo(surface, dialog, control, active, font, s);
            if (state.dropped == control.hwnd && control.enabled) {
                dropped = &control;
            }
            break;
        case WindowKind::Dialog:
            break;
        }
    }
    // Left until last so that it lies over controls that come later in the order. It is still
    // clipped to the client area.
    if (dropped != nullptr) {
        PaintDropList(surface, dialog, *dropped, font, s, state);
    }
}

// Takes a point in the window's scaled pixels and tests from the top layer down: system menu, open
// drop list, then controls, where the first one holding the point wins. Hidden controls are passed
// over but disabled ones are not, so the caller has to check for them.
Hit HitTest(const DialogView& dialog, int x, int y, int s, const PaintState& state) {
    Rect bounds = DialogBounds(dialog, s);
    WindowParts parts = PartsOf(bounds.Width(), bounds.Height(), s);
    Hit hit;
    if (parts.systemMenu.Contains(x, y)) {
        hit.part = Hit::Part::SystemMenu;
        return hit;
    }
    for (const ControlView& control : dialog.controls) {
        if (control.hwnd == state.dropped && control.visible) {
            Rect list = DropListRect(dialog, control, s);
            if (list.Contains(x, y)) {
                auto top = state.listTop.find(control.hwnd);
                int first = top == state.listTop.end() ? 0 : top->second;
                // The list's outline takes one unit before the first row. With first 3, rows 16
                // high and a point 40 below the top at scale 1, (40 - 1) / 16 = 2 gives item 5.
                int item = first + (y - list.y0 - s) / (CELL_HEIGHT * s);
                if (item >= 0 && item < static_cast<int>(control.items.size())) {
                    hit = {Hit::Part::DropItem, control.hwnd, item};
                }
                // A point in the open list never reaches the controls it covers, even when it is
                // on no item.
                return hit;
            }
        }
    }
    if (!parts.client.Contains(x, y)) {
        return hit;
    }
    for (const ControlView& control : dialog.controls) {
        if (!control.visible) {
            continue;
        }
        Rect rect = control.kind == WindowKind::ComboBox ? ComboField(dialog, control, s)
                                                         : ControlRect(dialog, control, s);
        if (!rect.Contains(x, y)) {
            continue;
        }
        hit = {Hit::Part::Control, control.hwnd, -1};
        if (control.kind != WindowKind::ListBox) {
            return hit;
        }
        ListParts list = PartsOfList(rect, control, s);
        // A list not painted yet has no entry and counts as unscrolled; state is const here, so
        // none is added.
        auto top = state.listTop.find(control.hwnd);
        int first = top == state.listTop.end() ? 0 : top->second;
        if (list.bar.Contains(x, y)) {
            int w = list.bar.Width();
            Rect thumb = ListThumb(dialog, control, first, s);
            // The order matters: the arrows come first because the thumb shares an outline with
            // them at either end, and an empty thumb must be ruled out before its edges are
            // compared.
            hit.part = y < list.bar.y0 + w    ? Hit::Part::ScrollUp
                       : y >= list.bar.y1 - w ? Hit::Part::ScrollDown
                       : thumb.Empty()        ? Hit::Part::Control
                       : y < thumb.y0         ? Hit::Part::PageUp
                       : y >= thumb.y1        ? Hit::Part::PageDown
                                              : Hit::Part::Thumb;
            return hit;
        }
        int item = first + (y - list.items.y0) / (CELL_HEIGHT * s);
        // The item stays -1 on the edge or below the last item, while the hit still names the
        // list.
        if (list.items.Contains(x, y) && item < static_cast<int>(control.items.size())) {
            hit.item = item;
        }
        return hit;
    }
    return hit;
}

// Gives the byte offset in the ANSI text where a click puts the caret, never in the middle of a
// double-byte character. Points left of the text give the first character shown, points past its
// end the text's length.
uint16_t EditOffsetAt(const DialogView& dialog, const ControlView& edit, int x, Font& font, int s,
                      const PaintState& state) {
    Rect rect = ControlRect(dialog, edit, s);
    // Has to match where PaintEdit starts its text, or clicks would land beside the character
    // meant.
    int textX = rect.x0 + (2 + TEXT_MARGIN) * s; // past the sunken edge
    auto firstEntry = state.editFirst.find(edit.hwnd);
    int first = firstEntry == state.editFirst.end() ? 0 : firstEntry->second;
    // Walk the text character by character (one or two bytes each) to the nearest edge.
    size_t offset = 0;
    int index = 0;
    int at = textX;
    while (offset < edit.text.size()) {
        bool pair = dos::IsLeadByte(static_cast<unsigned char>(edit.text[offset])) &&
                    offset + 1 < edit.text.size();
        size_t size = pair ? 2 : 1;
        if (index >= first) {
            int advance = font.Width(AnsiText(edit.text.substr(offset, size)));
            // The left half of a character means before it, the right half after it. With
            // characters 8 wide from 10, a click at 25 passes 14 and 22 but not 30, so it lands
            // before the third.
            if (x < at + advance / 2) {
                break;
            }
            at += advance;
        }
        offset += size;
        // Counts characters, to compare with first, while offset counts bytes; the two part at the
        // first double-byte character.
        ++index;
    }
    return static_cast<uint16_t>(offset);
}

} // namespace host::gui
