// The icons: the four of the message boxes, drawn from shapes (a stop sign, a question mark, an
// exclamation mark, an information sign, each 32 x 32), and the program's own icons, which come
// as 16-colour images.
#pragma once

#include "display/gui/surface.h"
#include "win16.h"

namespace host::gui {

constexpr int ICON_SIZE = 32;

enum class BoxIcon { None, Stop, Question, Exclamation, Information };
BoxIcon BoxIconOf(UINT style); // from the MB_ICON* bits

// Draws the icon with its top left corner at (x, y), ICON_SIZE * s pixels square.
void DrawBoxIcon(Surface& surface, int x, int y, BoxIcon icon, int s);

// The 16 colours of the standard VGA palette, by index.
Pixel PaletteColour(BYTE index);
// A program's icon image (palette indices; 0 is transparent), each pixel s x s.
void DrawIconImage(Surface& surface, int x, int y, const ICONIMAGEDEF& image, int s);

} // namespace host::gui
