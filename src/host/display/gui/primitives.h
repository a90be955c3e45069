// The drawing primitives the controls are made of: lines and outlines, 3-D edges from a table
// of colours per kind, the dotted focus rectangle, arrows, and text with its mnemonic
// underlined. Every size is in pixels of the 640 x 480 screen times the scale `s`, so one
// line of the look is s pixels thick.
#pragma once

#include <string>
#include <vector>

#include "display/gui/font.h"
#include "display/gui/surface.h"

namespace host::gui {

// Outlines rect with lines of thickness inside it.
void DrawOutline(Surface& surface, const Rect& rect, int thickness, Pixel pixel);

enum class Edge {
    Raised,  // a push button at rest: light above and left, two lines of shadow below and right
    Pressed, // a push button held down: one line of shadow above and left
    Sunken,  // an edit or list box: dark above and left, light below and right
};
// Draws the edge inside rect and returns what is left inside it.
Rect DrawEdge(Surface& surface, const Rect& rect, Edge edge, int s);

// The focus rectangle: every other pixel (in steps of s) black, just inside rect.
void DrawFocusRect(Surface& surface, const Rect& rect, int s);

enum class Direction { Up, Down };
// A filled triangle pointing up or down, centred in rect, width 7 and height 4 (times s).
void DrawArrow(Surface& surface, const Rect& rect, Direction direction, Pixel pixel, int s);

// One line of text with the top of its line at y; the character at mnemonic (-1: none) is
// underlined. Returns the x after the text.
int DrawLabel(Surface& surface, Font& font, int x, int y, const ShownLabel& label, Pixel pixel,
              int s);

// Breaks a text into lines no wider than width: at blanks where it can, else between
// characters; '\n' always breaks.
std::vector<std::u32string> WrapLines(const std::u32string& text, int width, Font& font);

// Disabled text as the look draws it: grey, with no outline.
constexpr Pixel DISABLED_TEXT = colour::DARK_GREY;

} // namespace host::gui
