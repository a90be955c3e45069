// Texts as the terminal shows them: ANSI bytes cut into characters (a double-byte pair stays
// whole), each converted to one wide character with the number of cells it takes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::tty {

struct Glyph {
    wchar_t ch = L' ';
    int width = 1;      // cells: 1, or 2 for a double-width character
    uint16_t begin = 0; // the byte range of the character in the ANSI text
    uint16_t end = 0;
};

// The characters of an ANSI text. Control bytes and bytes that do not convert show as '?'.
std::vector<Glyph> AnsiGlyphs(const std::string& ansi);
// The same for a UTF-8 text (the byte ranges then count UTF-8 bytes).
std::vector<Glyph> Utf8Glyphs(const std::string& utf8);
// Cells taken by glyphs [from, to).
int CellsOf(const std::vector<Glyph>& glyphs, size_t from = 0, size_t to = SIZE_MAX);
// The index of the first glyph that starts at or after the byte offset.
size_t GlyphAtByte(const std::vector<Glyph>& glyphs, uint16_t byte);
// Breaks glyphs into lines of at most width cells, at blanks where possible and at line ends;
// each line is a range [first, last) of glyph indexes, blanks at the break left out.
struct LineRange {
    size_t first = 0;
    size_t last = 0;
};
std::vector<LineRange> WrapGlyphs(const std::vector<Glyph>& glyphs, int width);

// UTF-8 of one wide character (what the terminal typed).
std::string WideToUtf8(wchar_t ch);

} // namespace host::tty
