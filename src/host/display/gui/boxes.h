// Message boxes in the look of Windows 3.1: the icon at the left, the text beside it, the
// buttons in a row below, centred on the program's 640 x 480 screen. The host's own question
// before a command is started is drawn the same way.
#pragma once

#include <string>
#include <vector>

#include "display/gui/font.h"
#include "display/gui/icons.h"
#include "display/gui/surface.h"
#include "user/display.h"
#include "win16.h"

namespace host::gui {

struct BoxModel {
    std::string caption; // ANSI
    std::string text;    // ANSI; '\n' breaks lines
    BoxIcon icon = BoxIcon::None;
    std::vector<int16_t> buttons; // IDOK, IDYES, ... in their order
    size_t focus = 0;             // the button Enter presses
    int pressed = -1;             // the button the mouse holds down (drawn pressed)
};

// Where everything goes, in pixels of the box's own window (scale included).
struct BoxLayout {
    int width = 0;
    int height = 0;
    int x = 0; // the window's place on the 640 x 480 screen (unscaled)
    int y = 0;
    Rect icon;
    int textX = 0;
    int textY = 0;
    std::vector<std::u32string> lines;
    std::vector<Rect> buttons;
};

const char* ButtonText(int16_t id); // "OK", "Cancel", "&Yes", ... with their mnemonics
// A text as the box layout measures it, in pixels of the 640 x 480 screen: the widest of its
// lines (wrapped at blanks to wrapWidth when that is not 0) and one cell height a line. The
// window system sizes a message box's dialog by it, so that the dialog is the layout's window.
TextExtent MeasureBoxText(const std::string& ansi, int wrapWidth, Font& font, int s);
BoxLayout LayoutBox(const BoxModel& box, Font& font, int s);
void PaintBox(Surface& surface, const BoxModel& box, const BoxLayout& layout, bool active,
              Font& font, int s);
// The index of the button at a point; -1: none.
int BoxButtonAt(const BoxLayout& layout, int x, int y);

} // namespace host::gui
