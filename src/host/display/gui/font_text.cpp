// The text helpers and the drawing of glyphs, whatever source the glyphs come from (FreeType in
// font.cpp, the bitmap table in the web edition's font_table.cpp).
#include "display/gui/font.h"

#include <algorithm>

#include "kernel/machine.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

} // namespace

std::u32string DecodeUtf8(const std::string& utf8) {
    std::u32string out;
    size_t i = 0;
    while (i < utf8.size()) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int extra = lead < 0x80         ? 0
                    : (lead >> 5) == 6  ? 1
                    : (lead >> 4) == 14 ? 2
                    : (lead >> 3) == 30 ? 3
                                        : -1;
        char32_t ch = extra == 0   ? lead
                      : extra == 1 ? lead & 0x1F
                      : extra == 2 ? lead & 0x0F
                                   : lead & 0x07;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
        for (int k = 1; valid && k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            ch = (ch << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(REPLACEMENT);
            ++i;
            continue;
        }
        out.push_back(ch);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::u32string AnsiText(const std::string& ansi) {
    return DecodeUtf8(AnsiToUtf8(ansi));
}

int CharIndex(const std::string& ansi, size_t byteOffset) {
    return static_cast<int>(AnsiText(ansi.substr(0, std::min(byteOffset, ansi.size()))).size());
}

ShownLabel LabelOf(const std::string& ansi, bool noPrefix) {
    DisplayLabel label = LabelForDisplay(ansi, noPrefix);
    ShownLabel shown;
    shown.text = AnsiText(label.text);
    if (label.mnemonic >= 0) {
        shown.mnemonic = CharIndex(label.text, static_cast<size_t>(label.mnemonic));
    }
    return shown;
}

int Font::Advance(char32_t ch) {
    return GlyphOf(ch).advance;
}

int Font::Width(const std::u32string& text) {
    return Width(text, text.size());
}

int Font::Width(const std::u32string& text, size_t count) {
    int width = 0;
    for (size_t i = 0; i < std::min(count, text.size()); ++i) {
        width += Advance(text[i]);
    }
    return width;
}

int Font::Draw(Surface& surface, int x, int y, const std::u32string& text, Pixel pixel) {
    for (char32_t ch : text) {
        const Glyph& glyph = GlyphOf(ch);
        int left = x + glyph.left;
        int top = y + baseline_ - glyph.top;
        for (int row = 0; row < glyph.rows; ++row) {
            for (int col = 0; col < glyph.width; ++col) {
                if (glyph.ink[static_cast<size_t>(row * glyph.width + col)] != 0) {
                    surface.Put(left + col, top + row, pixel);
                }
            }
        }
        x += glyph.advance;
    }
    return x;
}

} // namespace host::gui
