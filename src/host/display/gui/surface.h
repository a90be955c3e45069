// A pixel buffer in memory: what the renderer draws into and the desktop presents. Pixels are
// 0x00RRGGBB; drawing outside the buffer, or outside the clip rectangle, is dropped.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace host::gui {

using Pixel = uint32_t;

// The colours of the look: the sixteen of the VGA palette that the screens of the day used.
namespace colour {
constexpr Pixel BLACK = 0x000000;
constexpr Pixel WHITE = 0xFFFFFF;
constexpr Pixel LIGHT_GREY = 0xC0C0C0; // button faces, scroll bar tracks
constexpr Pixel DARK_GREY = 0x808080;  // button shadows, disabled text
constexpr Pixel NAVY = 0x000080;       // the active caption bar, selected items
constexpr Pixel RED = 0xFF0000;
constexpr Pixel YELLOW = 0xFFFF00;
constexpr Pixel BLUE = 0x0000FF;
constexpr Pixel GREEN = 0x008000;
} // namespace colour

// Half-open: [x0, x1) x [y0, y1).
struct Rect {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
    Rect Inset(int d) const { return {x0 + d, y0 + d, x1 - d, y1 - d}; }
    Rect Intersect(const Rect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool operator==(const Rect&) const = default;
};

class Surface {
  public:
    Surface(int width, int height, Pixel fill = colour::WHITE);

    int Width() const { return width_; }
    int Height() const { return height_; }
    Rect Bounds() const { return {0, 0, width_, height_}; }
    const Pixel* Data() const { return pixels_.data(); }

    Pixel At(int x, int y) const;
    void Put(int x, int y, Pixel pixel);
    void Fill(const Rect& rect, Pixel pixel);

    // Drawing is limited to clip (and the buffer) until the clip is reset.
    void SetClip(const Rect& clip) { clip_ = clip.Intersect(Bounds()); }
    void ResetClip() { clip_ = Bounds(); }
    const Rect& Clip() const { return clip_; }

  private:
    int width_;
    int height_;
    Rect clip_;
    std::vector<Pixel> pixels_;
};

// Sets a clip for the life of the object and puts the previous one back.
class ClipScope {
  public:
    ClipScope(Surface& surface, const Rect& clip) : surface_(surface), saved_(surface.Clip()) {
        surface.SetClip(clip.Intersect(saved_));
    }
    ~ClipScope() { surface_.SetClip(saved_); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

  private:
    Surface& surface_;
    Rect saved_;
};

} // namespace host::gui
