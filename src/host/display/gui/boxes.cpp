/*
 * Lays out and paints message boxes, and finds which of their buttons a point is on. LayoutBox
 * works out every position once from the model; PaintBox and BoxButtonAt both read that layout, so
 * what is drawn and what is clicked agree as long as the model, font and scale have not changed
 * since. Frame and buttons are drawn by the same functions that draw dialogs.
 */
#include "display/gui/boxes.h"

#include <algorithm>

#include "display/gui/controls.h"
#include "display/gui/primitives.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr int MARGIN = 16;       // around the icon and text, and between text and buttons
constexpr int BUTTON_WIDTH = 80; // 40 x 14 dialog units, as the program's own buttons
constexpr int BUTTON_HEIGHT = 28;
constexpr int BUTTON_GAP = 16;
constexpr int MAX_TEXT_WIDTH = 400; // longer lines wrap (at blanks)

// Fills in just enough of a control for DrawButton to draw a box's button as it draws a dialog's;
// hwnd keeps its default.
ControlView ButtonView(int16_t id, bool focused, bool isDefault) {
    ControlView view;
    view.id = id;
    view.kind = WindowKind::Button;
    view.style = BS_PUSHBUTTON;
    view.text = ButtonText(id);
    view.enabled = true;
    view.visible = true;
    view.focused = focused;
    view.isDefault = isDefault;
    return view;
}

} // namespace

const char* ButtonText(int16_t id) {
    // A leading '&' is stepped over when the mnemonic is not to show, so the result may point one
    // character into BoxButtonText's string.
    const char* text = BoxButtonText(id);
    return BoxButtonShowsMnemonic(id) || text[0] != '&' ? text : text + 1;
}

TextExtent MeasureBoxText(const std::string& ansi, int wrapWidth, Font& font, int s) {
    // With wrapWidth 0 the text is measured as this single line, so the height is one cell.
    std::vector<std::u32string> lines{AnsiText(ansi)};
    if (wrapWidth > 0) {
        lines = WrapLines(lines.front(), wrapWidth * s, font);
    }
    int width = 0;
    for (const std::u32string& line : lines) {
        width = std::max(width, font.Width(line) / s);
    }
    return {static_cast<int16_t>(width), static_cast<int16_t>(lines.size() * CELL_HEIGHT)};
}

BoxLayout LayoutBox(const BoxModel& box, Font& font, int s) {
    BoxLayout layout;
    // Sizes here are pixels of the 640 x 480 screen; the font is at the scale, so widths divide.
    layout.lines = WrapLines(AnsiText(box.text), MAX_TEXT_WIDTH * s, font);
    int textWidth = 0;
    for (const std::u32string& l : layout.lines) {
        // The division drops a fraction, which the 1 makes up for: 101 pixels at scale 2 give 50 +
        // 1, room for 102.
        textWidth = std::max(textWidth, font.Width(l) / s + 1);
    }
    int textHeight = static_cast<int>(layout.lines.size()) * CELL_HEIGHT;
    bool icon = box.icon != BoxIcon::None;
    int iconSpace = icon ? ICON_SIZE + MARGIN : 0;
    int count = static_cast<int>(box.buttons.size());
    int buttonsWidth = count * BUTTON_WIDTH + std::max(0, count - 1) * BUTTON_GAP;
    int captionWidth = font.Width(AnsiText(box.caption)) / s + 2 * CAPTION_HEIGHT;
    // The widest of three needs wins: icon and text, the button row, or the caption. Two buttons
    // take 2 * 80 + 16 = 176, so 208 with the margins.
    int clientWidth = std::max(
        {MARGIN + iconSpace + textWidth + MARGIN, buttonsWidth + 2 * MARGIN, captionWidth});
    int body = std::max(textHeight, icon ? ICON_SIZE : 0);
    int clientHeight = MARGIN + body + MARGIN + BUTTON_HEIGHT + MARGIN / 2;
    int width = clientWidth + 2 * DIALOG_FRAME_X;
    int height = clientHeight + 2 * DIALOG_FRAME_Y + CAPTION_HEIGHT;

    layout.width = width * s;
    layout.height = height * s;
    // Centred before scaling, unlike the other fields; a box larger than the screen starts at 0,
    // so its caption stays reachable.
    layout.x = std::max(0, (SCREEN_WIDTH - width) / 2);
    layout.y = std::max(0, (SCREEN_HEIGHT - height) / 2);
    int cx = DIALOG_FRAME_X;
    int cy = DIALOG_FRAME_Y + CAPTION_HEIGHT;
    layout.icon = {(cx + MARGIN) * s, (cy + MARGIN) * s, (cx + MARGIN + ICON_SIZE) * s,
                   (cy + MARGIN + ICON_SIZE) * s};
    layout.textX = (cx + MARGIN + iconSpace) * s;
    // Text shorter than the icon is centred beside it: 16 high next to 32, it starts 8 lower.
    // Taller text starts at the margin.
    layout.textY = (cy + MARGIN + (body - textHeight) / 2) * s;
    int bx = cx + (clientWidth - buttonsWidth) / 2;
    int by = cy + MARGIN + body + MARGIN;
    for (int i = 0; i < count; ++i) {
        int x = bx + i * (BUTTON_WIDTH + BUTTON_GAP);
        layout.buttons.push_back({x * s, by * s, (x + BUTTON_WIDTH) * s, (by + BUTTON_HEIGHT) * s});
    }
    return layout;
}

void PaintBox(Surface& surface, const BoxModel& box, const BoxLayout& layout, bool active,
              Font& font, int s) {
    WindowParts parts = PartsOf(layout.width, layout.height, s);
    PaintWindowFrame(surface, parts, AnsiText(box.caption), active, font, s);
    DrawBoxIcon(surface, layout.icon.x0, layout.icon.y0, box.icon, s);
    int y = layout.textY;
    for (const std::u32string& line : layout.lines) {
        font.Draw(surface, layout.textX, y, line, colour::BLACK);
        y += font.CellHeight();
    }
    // The pushed-in look of Windows' own boxes: the focused button is the default one.
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        bool focused = i == box.focus;
        // The layout must hold a rectangle for each button of the model, as both are indexed by i.
        // A pressed of -1 matches no index.
        ControlView view = ButtonView(box.buttons[i], focused, focused);
        DrawButton(surface, layout.buttons[i], view, active, static_cast<int>(i) == box.pressed,
                   font, s);
    }
}

int BoxButtonAt(const BoxLayout& layout, int x, int y) {
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        if (layout.buttons[i].Contains(x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace host::gui
