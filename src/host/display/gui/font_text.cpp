// The text helpers and the drawing of glyphs, whatever source the glyphs come from (FreeType in
// font.cpp, the bitmap table in the web edition's font_table.cpp).
#include "display/gui/font.h"

#include <algorithm>

#include "base/code_page.h"
#include "base/utf8.h"
#include "kernel/machine.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

} // namespace

std::u32string DecodeUtf8(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        size_t length = host::Utf8SequenceLength(utf8, i);
        if (length == 0) {
            out.push_back(REPLACEMENT);
            // Only one byte is skipped, so decoding picks up again at the next byte that starts a
            // valid sequence.
            ++i;
            continue;
        }
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives its low bits and each later byte six more: E6 97 A5 goes 0x6, 0x197,
        // 0x65E5. The loop relies on a nonzero length meaning that all those bytes are present.
        char32_t ch = length == 1   ? lead
                      : length == 2 ? lead & 0x1F
                      : length == 3 ? lead & 0x0F
                                    : lead & 0x07;
        for (size_t k = 1; k < length; ++k) {
            ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out.push_back(ch);
        i += length;
    }
    return out;
}

std::u32string AnsiText(const std::string& ansi) {
    return DecodeUtf8(AnsiToUtf8(ansi));
}

int CharIndex(const std::string& ansi, size_t byteOffset) {
    // An offset past the end counts the whole text. In CP932, offset 2 in a text of two
    // double-byte kanji gives 1.
    return static_cast<int>(AnsiText(ansi.substr(0, std::min(byteOffset, ansi.size()))).size());
}

ShownLabel LabelOf(const std::string& ansi, bool noPrefix) {
    DisplayLabel label = LabelForDisplay(ansi, noPrefix);
    ShownLabel shown;
    shown.text = AnsiText(label.text);
    if (label.mnemonic >= 0) {
        // The mnemonic arrives as a byte offset into the converted label, while callers index the
        // decoded characters.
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
    // A count beyond the text measures all of it.
    for (size_t i = 0; i < std::min(count, text.size()); ++i) {
        width += Advance(text[i]);
    }
    return width;
}

int Font::Draw(Surface& surface, int x, int y, const std::u32string& text, Pixel pixel) {
    for (char32_t ch : text) {
        const Glyph& glyph = GlyphOf(ch);
        int left = x + glyph.left;
        // The glyph's top counts upwards from the baseline but y grows downwards: with baseline 14
        // and top 12, the first row lands at y + 2.
        int top = y + baseline_ - glyph.top;
        for (int row = 0; row < glyph.rows; ++row) {
            for (int col = 0; col < glyph.width; ++col) {
                if (glyph.ink[static_cast<size_t>(row * glyph.width + col)] != 0) {
                    surface.Put(left + col, top + row, pixel);
                }
            }
        }
        // Blank glyphs advance too, by the same amount Width adds up, so measured and drawn text
        // agree.
        x += glyph.advance;
    }
    return x;
}

} // namespace host::gui
