// Turns the program's icon (16-colour palette indexes, index 0 the background) into the image
// files a desktop looks for: PNG at whole-number magnifications and one scalable SVG.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace iconexport {

struct IndexedIcon {
    int width = 0;
    int height = 0;
    std::span<const uint8_t> pixels; // width * height indexes into the 16 colours, top row first
};

// A PNG of the icon magnified by `scale` (each pixel a scale x scale square), 4-bit indexed with
// index 0 transparent.
std::string EncodePng(const IndexedIcon& icon, int scale);

// An SVG of the icon, one rectangle per run of equal pixels in a row, drawn with crisp edges.
std::string EncodeSvg(const IndexedIcon& icon);

} // namespace iconexport
