// Device contexts of painting: one per BeginPaint (host/user), each remembering its window and
// its mapping mode. GDI knows nothing of windows beyond their handles.
#pragma once

#include "win16.h"

namespace host {

// A new context for painting the window, released by ReleasePaintContext; 0 when no handle is
// left.
HDC CreatePaintContext(HWND hwnd);
void ReleasePaintContext(HDC hdc);
// The window a context paints; 0 for an unknown context.
HWND PaintContextWindow(HDC hdc);

} // namespace host
