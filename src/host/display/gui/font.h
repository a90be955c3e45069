// Text for the graphical display: one font found through fontconfig (a Japanese one, since the
// texts are in the machine's code page, CP932 by default) and drawn with FreeType in one colour
// without grey levels, thickened like the System font of the day; in cells of 16 pixels a 16-dot
// bitmap font drawn as its pixels are, as the System font was. Texts arrive in the ANSI code
// page and become Unicode here, at the display's boundary. Where the glyphs come from is one
// seam: FreeType in font.cpp, or the bitmap table the web edition is built with (web/); the text
// helpers and the drawing (font_text.cpp) are the same for both.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/gui/surface.h"

namespace host::gui {

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& utf8);
// An ANSI text as code points.
std::u32string AnsiText(const std::string& ansi);
// The number of characters in the first byteOffset bytes of an ANSI text.
int CharIndex(const std::string& ansi, size_t byteOffset);

// A control's label as shown: mnemonic marks resolved, the mnemonic as a character index (-1:
// none).
struct ShownLabel {
    std::u32string text;
    int mnemonic = -1;
};
ShownLabel LabelOf(const std::string& ansi, bool noPrefix);

// The font file fontconfig chooses. Finding it reads fontconfig's whole configuration, which
// takes as long as opening the display server, so the module looks it up on a thread of its own
// meanwhile; it needs nothing of the display.
struct FontChoice {
    std::string path; // empty: fontconfig has no font at all, or cannot be used
    int index = 0;
    bool japanese = false;    // the font has the kanji the texts need
    bool fontconfigOk = true; // false: fontconfig could not start
    // The folder of the 16-dot bitmap faces drawn in cells of 16 pixels (scale 1), where the
    // outline font's strokes would run together; empty: none installed.
    std::string bitmapDir;
};
FontChoice FindFont();

class Font {
  public:
    // The font for cells of cellHeight pixels (16 times the scale). A font that lacks Japanese,
    // or no font at all, still gives a Font (one that draws nothing when none could be loaded)
    // and a warning for the user.
    static std::unique_ptr<Font> Open(const FontChoice& choice, int cellHeight,
                                      std::string* warning);
    static std::unique_ptr<Font> Open(int cellHeight, std::string* warning) {
        return Open(FindFont(), cellHeight, warning);
    }
    explicit Font(int cellHeight) : cellHeight_(cellHeight) {} // draws nothing until loaded
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int CellHeight() const { return cellHeight_; }
    int Advance(char32_t ch);
    int Width(const std::u32string& text);
    int Width(const std::u32string& text, size_t count); // of the first count characters
    // Draws text with the top of its line at y; returns the x after the last character.
    int Draw(Surface& surface, int x, int y, const std::u32string& text, Pixel pixel);

  private:
    struct Glyph {
        int left = 0;
        int top = 0; // above the baseline
        int width = 0;
        int rows = 0;
        int advance = 0;
        std::vector<uint8_t> ink; // width * rows, 1 where the glyph has ink
    };
    bool Load(const std::string& file, int index);
    const Glyph& GlyphOf(char32_t ch);

    int cellHeight_;
    int baseline_ = 0;
    void* library_ = nullptr; // FT_Library
    void* face_ = nullptr;    // FT_Face
    std::map<char32_t, Glyph> glyphs_;
    // FT_Face: Latin-1, JIS X 0201 (half-width kana) and JIS X 0208 bitmap faces, for cells of
    // 16 pixels only; a character they lack comes from the outline face.
    std::vector<void*> bitmapFaces_;
};

} // namespace host::gui
