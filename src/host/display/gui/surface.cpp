/*
 * Draws into a row-major pixel buffer: writes are limited by the clip, which never leaves the
 * buffer, and reads by the buffer itself.
 */
#include "display/gui/surface.h"

namespace host::gui {

// Negative sizes become 0; clip_ and pixels_ are built from width_ and height_, so those two must
// stay declared first.
Surface::Surface(int width, int height, Pixel fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), clip_{0, 0, width_, height_},
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), fill) {}

Pixel Surface::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        // A read outside cannot be told from a black pixel.
        return colour::BLACK;
    }
    return pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

void Surface::Put(int x, int y, Pixel pixel) {
    if (clip_.Contains(x, y)) {
        pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)] =
            pixel;
    }
}

void Surface::Fill(const Rect& rect, Pixel pixel) {
    Rect area = rect.Intersect(clip_);
    for (int y = area.y0; y < area.y1; ++y) {
        Pixel* row = pixels_.data() + static_cast<size_t>(y) * static_cast<size_t>(width_);
        std::fill(row + area.x0, row + area.x1, pixel);
    }
}

} // namespace host::gui
