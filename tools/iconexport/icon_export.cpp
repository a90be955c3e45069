/*
 * Turns an icon of 4-bit colour indexes into the bytes of a PNG or an SVG picture, returned as a
 * string. Both encoders fetch pixels through PixelAt, colour them from PALETTE and leave index 0
 * transparent. EncodePng packs two pixels into a byte, wraps the rows in an uncompressed zlib
 * stream and frames everything as checksummed chunks. EncodeSvg draws each horizontal run of one
 * colour as a rectangle.
 */
#include "icon_export.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace iconexport {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// The 16 colours of the standard VGA palette, in the order the icon's indexes use.
constexpr std::array<Rgb, 16> PALETTE = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0x80},
    {0x00, 0x80, 0x00},
    {0x00, 0x80, 0x80},
    {0x80, 0x00, 0x00},
    {0x80, 0x00, 0x80},
    {0x80, 0x80, 0x00},
    {0xC0, 0xC0, 0xC0},
    {0x80, 0x80, 0x80},
    {0x00, 0x00, 0xFF},
    {0x00, 0xFF, 0x00},
    {0x00, 0xFF, 0xFF},
    {0xFF, 0x00, 0x00},
    {0xFF, 0x00, 0xFF},
    {0xFF, 0xFF, 0x00},
    {0xFF, 0xFF, 0xFF},
}};
// The PNG gives this index alpha 0, and the SVG draws nothing for it.
constexpr uint8_t BACKGROUND = 0;

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    // Taken as unsigned, since a negative char would be sign-extended and flip the upper bits of
    // the sum.
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) {
            // 0u - (crc & 1u) is all ones when the low bit is set and 0 otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// For the single byte 'a' (97) both sums become 98 and the result is 0x00620062. Reducing at every
// step keeps them far from overflowing.
uint32_t Adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (unsigned char c : bytes) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void PutBigEndian32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The length counts the data alone, while the CRC covers the type and the data. The type must have
// four characters.
void PutChunk(std::string& png, const char* type, const std::string& data) {
    PutBigEndian32(png, static_cast<uint32_t>(data.size()));
    std::string typed = std::string(type, 4) + data;
    png += typed;
    PutBigEndian32(png, Crc32(typed));
}

// A zlib stream of stored deflate blocks: icons are small, so compressing them is not worth a
// dependency.
std::string ZlibStored(const std::string& raw) {
    // A stored block keeps its length in 16 bits, so longer data is split: 70000 bytes become
    // blocks of 65535 and 4465.
    constexpr size_t MAX_STORED = 65535;
    std::string out = "\x78\x01";
    size_t pos = 0;
    // The body runs at least once, so empty input still gets the final block that the stream
    // needs.
    do {
        const size_t len = std::min(MAX_STORED, raw.size() - pos);
        const bool last = pos + len == raw.size();
        // The lowest bit marks the last block and the two type bits above it are 0 for stored; the
        // rest pads to the byte boundary where the length starts.
        out += static_cast<char>(last ? 1 : 0);
        out += static_cast<char>(len & 0xFF);
        out += static_cast<char>(len >> 8);
        // The length is followed by its complement, low byte first: 5 is written as 05 00 FA FF.
        out += static_cast<char>(~len & 0xFF);
        out += static_cast<char>((~len >> 8) & 0xFF);
        out.append(raw, pos, len);
        pos += len;
    } while (pos < raw.size());
    // The checksum covers the raw bytes, not the block headers, and is big-endian unlike the
    // lengths above.
    PutBigEndian32(out, Adler32(raw));
    return out;
}

// The mask keeps the index within the 16 palette entries. The coordinates are not checked, so
// callers must stay inside the icon.
uint8_t PixelAt(const IndexedIcon& icon, int x, int y) {
    return icon.pixels[static_cast<size_t>(y * icon.width + x)] & 0x0F;
}

} // namespace

// Each icon pixel becomes a square of scale by scale pixels, since dividing by scale maps output
// columns 0 to 3 to icon column 0 at scale 4.
std::string EncodePng(const IndexedIcon& icon, int scale) {
    const int width = icon.width * scale;
    const int height = icon.height * scale;
    std::string header;
    PutBigEndian32(header, static_cast<uint32_t>(width));
    PutBigEndian32(header, static_cast<uint32_t>(height));
    header += "\x04\x03";           // 4 bits per pixel, indexed colour
    // Built by count because a string literal would end at its first zero byte.
    header += std::string(3, '\0'); // deflate, adaptive filtering, no interlace

    std::string palette;
    for (const Rgb& colour : PALETTE) {
        palette += static_cast<char>(colour.r);
        palette += static_cast<char>(colour.g);
        palette += static_cast<char>(colour.b);
    }
    // Alpha of the leading palette entries; the ones not listed stay opaque.
    std::string transparency(1, '\0');
    static_assert(BACKGROUND == 0, "tRNS lists the background as the first entry");

    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // filter type None
        for (int x = 0; x < width; x += 2) {
            const uint8_t left = PixelAt(icon, x / scale, y / scale);
            // In an odd width the last byte has no right pixel and its low half stays 0: 5 pixels
            // take 3 bytes.
            const uint8_t right = x + 1 < width ? PixelAt(icon, (x + 1) / scale, y / scale) : 0;
            raw += static_cast<char>((left << 4) | right);
        }
    }

    std::string png = "\x89PNG\r\n\x1a\n";
    // The order matters: IHDR comes first, PLTE before tRNS, both before IDAT, and IEND last.
    PutChunk(png, "IHDR", header);
    PutChunk(png, "PLTE", palette);
    PutChunk(png, "tRNS", transparency);
    PutChunk(png, "IDAT", ZlibStored(raw));
    PutChunk(png, "IEND", "");
    return png;
}

std::string EncodeSvg(const IndexedIcon& icon) {
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(icon.width) + "\" height=\"" + std::to_string(icon.height) +
                      "\" viewBox=\"0 0 " + std::to_string(icon.width) + " " +
                      std::to_string(icon.height) + "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon.height; ++y) {
        int x = 0;
        while (x < icon.width) {
            const uint8_t index = PixelAt(icon, x, y);
            int run = 1;
            // Equal neighbours merge into one rectangle: the row 0 0 9 9 9 gives a single one at x
            // 2, width 3, in #0000ff.
            while (x + run < icon.width && PixelAt(icon, x + run, y) == index) {
                ++run;
            }
            if (index != BACKGROUND) {
                // Room for the hash sign, six hex digits and the terminating zero.
                char fill[8];
                std::snprintf(fill, sizeof fill, "#%02x%02x%02x", PALETTE[index].r,
                              PALETTE[index].g, PALETTE[index].b);
                svg += "  <rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
                       "\" width=\"" + std::to_string(run) + "\" height=\"1\" fill=\"" + fill +
                       "\"/>\n";
            }
            x += run;
        }
    }
    svg += "</svg>\n";
    return svg;
}

} // namespace iconexport
