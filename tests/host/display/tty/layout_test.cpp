// Where message boxes go on the terminal: over their owner without cutting its frame, and with
// a text taller than the terminal scrolling inside a box whose buttons stay on the screen.
#include "display/tty/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::tty::BoxPlace;
using host::tty::CellRect;
using host::tty::PlaceBox;
using host::tty::Size;
using host::tty::Utf8Glyphs;

// Calls PlaceBox with a caption, a text, buttons, an owner and a terminal size, and checks the
// rectangles and scroll values it returns without drawing anything. Lines builds a text of known
// height and width, and Inside tests whether one rectangle lies within another, equal edges
// included. Sizes are written columns first; rectangles are first row, first column, last row,
// last column, with the last ones belonging to the rectangle.
std::string Lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += std::string(static_cast<size_t>(width), 'x') + "\n";
    }
    return text;
}

bool Inside(const CellRect& inner, const CellRect& outer) {
    return inner.row0 >= outer.row0 && inner.row1 <= outer.row1 && inner.col0 >= outer.col0 &&
           inner.col1 <= outer.col1;
}

TEST(BoxPlacement, OverItsOwnerTheBoxFitsInsideOrCoversTheWholeFrame) {
    const Size terminal{60, 20};
    const CellRect owner{8, 10, 19, 59}; // 50 x 12, caption on row 9
    // The owner less its edges and its caption row: 9 rows of 48 cells.
    const CellRect interior{10, 11, 18, 58};
    // Nine text rows alone fill the 9 interior rows and leave none for the buttons, and 49 cells
    // exceed the interior's 48, so such boxes must cover the owner.
    struct Case {
        const char* what;
        std::string text;
        bool inside; // inside the owner's interior; else covering the owner
    } cases[] = {
        {"a short question fits inside", "Overwrite?", true},
        {"taller than the owner, narrower", Lines(9, 30), false},
        {"wider than the owner, shorter", Lines(1, 49), false},
        {"larger both ways", Lines(10, 49), false},
    };
    for (const Case& c : cases) {
        BoxPlace box =
            PlaceBox(Utf8Glyphs("quorvane"), Utf8Glyphs(c.text), {IDYES, IDNO}, owner, terminal);
        EXPECT_TRUE(Inside(box.frame, CellRect{0, 0, terminal.rows - 1, terminal.cols - 1}))
            << c.what;
        if (c.inside) {
            EXPECT_TRUE(Inside(box.frame, interior)) << c.what;
        } else {
            EXPECT_TRUE(Inside(owner, box.frame))
                << c.what << ": the box " << box.frame.row0 << "," << box.frame.col0 << " - "
                << box.frame.row1 << "," << box.frame.col1 << " cuts the owner's frame";
        }
    }
}

TEST(BoxPlacement, TextTallerThanTheTerminalScrollsAndTheButtonsStay) {
    const Size terminal{60, 20};
    BoxPlace box =
        PlaceBox(Utf8Glyphs("Notice"), Utf8Glyphs(Lines(40, 20)), {IDYES, IDNO}, {}, terminal);
    EXPECT_TRUE(box.Scrolls());
    EXPECT_EQ(box.lines.size(), 40u);
    // Of 20 rows 14 are left for the text; the blank row, the buttons and the bottom edge take
    // three of the other six.
    EXPECT_EQ(box.textRows, terminal.rows - 6);
    EXPECT_GE(box.frame.row0, 0);
    EXPECT_LE(box.frame.row1, terminal.rows - 1);
    ASSERT_EQ(box.buttons.size(), 2u);
    EXPECT_EQ(box.buttons[0].row0, box.frame.row1 - 1);
    EXPECT_EQ(box.textRow + box.textRows, box.buttons[0].row0 - 1) << "a blank row between";
    EXPECT_EQ(box.FirstLine(0), 0u);
    // A position past the end is clamped to 40 - 14 = 26, so the last 14 lines fill the view.
    EXPECT_EQ(box.FirstLine(1000), 40u - static_cast<size_t>(box.textRows));

    BoxPlace shortBox =
        PlaceBox(Utf8Glyphs("Notice"), Utf8Glyphs(Lines(3, 20)), {IDOK}, {}, terminal);
    EXPECT_FALSE(shortBox.Scrolls());
    EXPECT_EQ(shortBox.textRows, 3);
    // All three lines show at once, so any scroll position comes back as 0.
    EXPECT_EQ(shortBox.FirstLine(5), 0u);
}

} // namespace
