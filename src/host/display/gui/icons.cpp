/*
 * Paints icons as blocks of filled squares, so that an icon's pixel becomes s x s surface pixels
 * and keeps its shape at each whole scale. For a message box, BoxIconOf reduces the style to a
 * kind, and DrawBoxIcon paints that kind's base shape and then the ink of its mark over it. A
 * program's icon takes another path: DrawIconImage reads palette indices and gets their colours
 * from PaletteColour. No state is kept between calls. The caller's x and y are surface pixels and
 * are not multiplied by s.
 */
#include "display/gui/icons.h"

#include <cmath>
#include <cstring>

namespace host::gui {
namespace {

// Marks drawn over the icons' shapes: '#' is ink, one character a pixel of the 32 x 32 icon.
struct Mark {
    // The mark's top left corner in icon pixels, before scaling.
    int x = 0;
    int y = 0;
    int unit = 1; // pixels of the icon per character
    // Borrowed, not copied: the row table must outlive the Mark, as the constexpr tables below do.
    const char* const* rows = nullptr;
    int rowCount = 0;
};

constexpr const char* STOP_ROWS[] = {
    "### ### ### ### ", "#    #  # # # # ", "###  #  # # ### ",
    "  #  #  # # #   ", "###  #  ### #   ",
};
constexpr const char* QUESTION_ROWS[] = {
    " #### ", "##  ##", "    ##", "   ## ", "  ##  ", "  ##  ", "      ", "  ##  ",
};
constexpr const char* EXCLAMATION_ROWS[] = {
    "##", "##", "##", "##", "##", "  ", "##",
};
constexpr const char* INFORMATION_ROWS[] = {
    " ## ", "    ", "### ", " ## ", " ## ", " ## ", "####",
};

// N is deduced from the array, so the row count cannot disagree with the table.
template <size_t N>
constexpr Mark MakeMark(int x, int y, int unit, const char* const (&rows)[N]) {
    return {x, y, unit, rows, static_cast<int>(N)};
}

void DrawMark(Surface& surface, int x, int y, const Mark& mark, Pixel pixel, int s) {
    for (int row = 0; row < mark.rowCount; ++row) {
        const char* line = mark.rows[row];
        for (int col = 0; line[col] != '\0'; ++col) {
            if (line[col] == '#') {
                // With the question mark at (10, 7), unit 2 and s = 1, row 1, column 4 fills the 2
                // x 2 block at x + 18, y + 9.
                int px = x + (mark.x + col * mark.unit) * s;
                int py = y + (mark.y + row * mark.unit) * s;
                surface.Fill({px, py, px + mark.unit * s, py + mark.unit * s}, pixel);
            }
        }
    }
}

// A disc of the icon's grid with a black outline one pixel wide.
void DrawDisc(Surface& surface, int x, int y, Pixel fill, int s) {
    // Halfway between pixels 15 and 16, which makes the disc symmetric in a grid of 0 to 31.
    constexpr double CENTRE = 15.5;
    constexpr double RADIUS = 15.0;
    for (int row = 0; row < ICON_SIZE; ++row) {
        for (int col = 0; col < ICON_SIZE; ++col) {
            double d = std::hypot(col - CENTRE, row - CENTRE);
            if (d <= RADIUS) {
                // In row 15, column 0 is 15.51 from the centre and stays unpainted, column 1 at
                // 14.51 is outline, and column 2 at 13.51 is fill.
                Pixel pixel = d > RADIUS - 1.3 ? colour::BLACK : fill;
                surface.Fill({x + col * s, y + row * s, x + (col + 1) * s, y + (row + 1) * s},
                             pixel);
            }
        }
    }
}

// The stop sign: an octagon with a white rim and the word on it.
void DrawOctagon(Surface& surface, int x, int y, int s) {
    constexpr int CUT = 9; // how far the corners are cut
    for (int row = 0; row < ICON_SIZE; ++row) {
        for (int col = 0; col < ICON_SIZE; ++col) {
            int fromEdge =
                std::min(std::min(row, ICON_SIZE - 1 - row), std::min(col, ICON_SIZE - 1 - col));
            // Steps to the nearest corner along both axes. In row 0, column 8 gives 8 - 9 = -1 and
            // is skipped, while column 9 gives depth 0, the black edge.
            int corner = std::min(row, ICON_SIZE - 1 - row) + std::min(col, ICON_SIZE - 1 - col);
            int depth = std::min(fromEdge, corner - CUT); // distance inside the octagon
            if (depth < 0) {
                continue;
            }
            Pixel pixel = depth == 0 ? colour::BLACK : depth <= 1 ? colour::WHITE : colour::RED;
            surface.Fill({x + col * s, y + row * s, x + (col + 1) * s, y + (row + 1) * s}, pixel);
        }
    }
}

} // namespace

BoxIcon BoxIconOf(UINT style) {
    // The icon bits are one number, not separate flags: the exclamation value 0x30 contains both
    // stop (0x10) and question (0x20), so the whole masked field is compared.
    switch (style & MB_ICONMASK) {
    case MB_ICONSTOP:
        return BoxIcon::Stop;
    case MB_ICONQUESTION:
        return BoxIcon::Question;
    case MB_ICONEXCLAMATION:
        return BoxIcon::Exclamation;
    case MB_ICONASTERISK:
        return BoxIcon::Information;
    default:
        return BoxIcon::None;
    }
}

void DrawBoxIcon(Surface& surface, int x, int y, BoxIcon icon, int s) {
    switch (icon) {
    case BoxIcon::None:
        return;
    case BoxIcon::Stop:
        DrawOctagon(surface, x, y, s);
        DrawMark(surface, x, y, MakeMark(9, 14, 1, STOP_ROWS), colour::WHITE, s);
        return;
    case BoxIcon::Question:
        DrawDisc(surface, x, y, colour::WHITE, s);
        DrawMark(surface, x, y, MakeMark(10, 7, 2, QUESTION_ROWS), colour::BLUE, s);
        return;
    case BoxIcon::Exclamation:
        DrawDisc(surface, x, y, colour::YELLOW, s);
        DrawMark(surface, x, y, MakeMark(14, 6, 2, EXCLAMATION_ROWS), colour::BLACK, s);
        return;
    case BoxIcon::Information:
        DrawDisc(surface, x, y, colour::WHITE, s);
        DrawMark(surface, x, y, MakeMark(12, 7, 2, INFORMATION_ROWS), colour::BLUE, s);
        return;
    }
}

Pixel PaletteColour(BYTE index) {
    static constexpr Pixel VGA[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    // The mask keeps the lookup inside the table: index 0x1F reads entry 15.
    return VGA[index & 0x0F];
}

void DrawIconImage(Surface& surface, int x, int y, const ICONIMAGEDEF& image, int s) {
    for (int row = 0; row < image.height; ++row) {
        for (int col = 0; col < image.width; ++col) {
            BYTE index = image.pixels[row * image.width + col];
            // Tested before PaletteColour masks the index: 0 leaves the background showing, but 16
            // would paint entry 0, black.
            if (index != 0) {
                surface.Fill({x + col * s, y + row * s, x + (col + 1) * s, y + (row + 1) * s},
                             PaletteColour(index));
            }
        }
    }
}

} // namespace host::gui
