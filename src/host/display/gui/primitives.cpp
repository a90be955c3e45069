/*
 * Holds the small drawing steps that controls are built from: wrapped text, outlines, bevelled
 * edges, focus dots, arrows and labels with an underlined letter. Each function works from its
 * arguments alone and paints straight onto the surface, so later calls cover earlier ones.
 * Rectangles exclude x1 and y1, and s is the width of one unscaled pixel. DrawEdge and DrawLabel
 * return where the caller can go on: the area inside the edge, and the end of the text.
 */
#include "display/gui/primitives.h"

namespace host::gui {
namespace {

// The colours of an edge, outermost line first: the top and left lines, then the bottom and
// right ones; a zero-width ring is skipped.
struct EdgeRing {
    Pixel topLeft;
    Pixel bottomRight;
};
struct EdgeColours {
    EdgeRing rings[2];
    // Rings past this count are filler and are not drawn; it also sets how far DrawEdge moves
    // inwards.
    int ringCount;
};

// Indexed by the value of Edge, so the entries must stay in the order of its enumerators.
constexpr EdgeColours EDGE_COLOURS[] = {
    // Raised: a white highlight, then a second line only for the shadow.
    {{{colour::WHITE, colour::DARK_GREY}, {colour::WHITE, colour::DARK_GREY}}, 2},
    // Pressed: a single line of shadow above and left, face colour below and right.
    {{{colour::DARK_GREY, colour::LIGHT_GREY}, {colour::LIGHT_GREY, colour::LIGHT_GREY}}, 1},
    // Sunken: grey outside, black inside.
    {{{colour::DARK_GREY, colour::WHITE}, {colour::BLACK, colour::LIGHT_GREY}}, 2},
};

} // namespace

// Empty text gives one empty line, and a closing newline adds an empty last line.
std::vector<std::u32string> WrapLines(const std::u32string& text, int width, Font& font) {
    std::vector<std::u32string> lines;
    std::u32string line;
    int lineWidth = 0; // of line, kept as it grows rather than measured again for every character
    size_t lastBlank = std::u32string::npos;
    for (char32_t ch : text) {
        if (ch == U'\n') {
            lines.push_back(line);
            line.clear();
            lineWidth = 0;
            lastBlank = std::u32string::npos;
            continue;
        }
        if (ch == U'\r') {
            continue;
        }
        line.push_back(ch);
        lineWidth += font.Advance(ch);
        if (ch == U' ') {
            lastBlank = line.size() - 1;
        }
        // A single character wider than the width stays on its line; cutting there would only add
        // an empty line.
        if (lineWidth > width && line.size() > 1) {
            // Cuts at the last blank, or else before the character that overflowed. With 10 per
            // character and width 50, "ab cde" gives "ab" and "cde", and "abcdef" gives "abcde"
            // and "f". A blank at index 0 is no use, as the cut would leave an empty line.
            size_t cut =
                lastBlank != std::u32string::npos && lastBlank > 0 ? lastBlank : line.size() - 1;
            lines.push_back(line.substr(0, cut));
            line = line.substr(cut == lastBlank ? cut + 1 : cut);
            lineWidth = font.Width(line);
            // The rest starts after the last blank or is one non-blank character, so it holds no
            // blank.
            lastBlank = std::u32string::npos;
        }
    }
    lines.push_back(line);
    return lines;
}

void DrawOutline(Surface& surface, const Rect& rect, int thickness, Pixel pixel) {
    surface.Fill({rect.x0, rect.y0, rect.x1, rect.y0 + thickness}, pixel);
    surface.Fill({rect.x0, rect.y1 - thickness, rect.x1, rect.y1}, pixel);
    surface.Fill({rect.x0, rect.y0, rect.x0 + thickness, rect.y1}, pixel);
    surface.Fill({rect.x1 - thickness, rect.y0, rect.x1, rect.y1}, pixel);
}

Rect DrawEdge(Surface& surface, const Rect& rect, Edge edge, int s) {
    const EdgeColours& colours = EDGE_COLOURS[static_cast<int>(edge)];
    Rect r = rect;
    for (int i = 0; i < colours.ringCount; ++i) {
        const EdgeRing& ring = colours.rings[i];
        surface.Fill({r.x0, r.y1 - s, r.x1, r.y1}, ring.bottomRight);
        surface.Fill({r.x1 - s, r.y0, r.x1, r.y1}, ring.bottomRight);
        // The top and left lines stop s short, which leaves the top right and bottom left corners
        // in the bottom right colour.
        surface.Fill({r.x0, r.y0, r.x1 - s, r.y0 + s}, ring.topLeft);
        surface.Fill({r.x0, r.y0, r.x0 + s, r.y1 - s}, ring.topLeft);
        r = r.Inset(s);
    }
    return r;
}

// Dots of s with gaps of s, painted black rather than inverted, so drawing twice does not erase
// them. Sides that are multiples of s keep the last dot inside.
void DrawFocusRect(Surface& surface, const Rect& rect, int s) {
    for (int x = rect.x0; x < rect.x1; x += 2 * s) {
        surface.Fill({x, rect.y0, x + s, rect.y0 + s}, colour::BLACK);
        surface.Fill({x, rect.y1 - s, x + s, rect.y1}, colour::BLACK);
    }
    for (int y = rect.y0; y < rect.y1; y += 2 * s) {
        surface.Fill({rect.x0, y, rect.x0 + s, y + s}, colour::BLACK);
        surface.Fill({rect.x1 - s, y, rect.x1, y + s}, colour::BLACK);
    }
}

void DrawArrow(Surface& surface, const Rect& rect, Direction direction, Pixel pixel, int s) {
    constexpr int HALF_WIDTH = 3; // 7 pixels at the wide end
    constexpr int HEIGHT = 4;
    int cx = (rect.x0 + rect.x1) / 2;
    int top = (rect.y0 + rect.y1 - HEIGHT * s) / 2;
    for (int row = 0; row < HEIGHT; ++row) {
        int half = direction == Direction::Up ? row : HEIGHT - 1 - row;
        half = std::min(half, HALF_WIDTH);
        int y = top + row * s;
        // Each row is (2 * half + 1) * s wide, also for odd s: at s = 3 the middle pixel splits
        // into 1 left and 2 right of cx. Pointing up, the rows are 1, 3, 5 and 7 units wide.
        surface.Fill({cx - half * s - s / 2, y, cx + half * s + (s + 1) / 2, y + s}, pixel);
    }
}

int DrawLabel(Surface& surface, Font& font, int x, int y, const ShownLabel& label, Pixel pixel,
              int s) {
    int end = font.Draw(surface, x, y, label.text, pixel);
    // A negative or too large index means no underline.
    if (label.mnemonic >= 0 && static_cast<size_t>(label.mnemonic) < label.text.size()) {
        int from = x + font.Width(label.text, static_cast<size_t>(label.mnemonic));
        int to = from + font.Advance(label.text[static_cast<size_t>(label.mnemonic)]);
        // The lowest s rows of the character cell: a cell 32 high at s = 2 is underlined from y +
        // 30.
        int line = y + font.CellHeight() - s;
        surface.Fill({from, line, to, line + s}, pixel);
    }
    return end;
}

} // namespace host::gui
