/*
 * Cuts texts into glyphs, measures them in terminal cells and breaks them into lines. AnsiGlyphs
 * and Utf8Glyphs decode one character at a time and leave its width and replacement to MakeGlyph.
 * Each glyph keeps the byte range it came from, so GlyphAtByte can lead from a byte offset back to
 * a glyph. WrapGlyphs and CellsOf work on glyph indexes, not on bytes.
 */
#include "display/tty/glyphs.h"

#include <algorithm>
#include <cwchar>

#include "base/code_page.h"
#include "fs/dos_names.h"
#include "kernel/machine.h"

namespace host::tty {
namespace {

// Decodes one UTF-8 sequence at text[at]; a malformed one gives U+FFFD and one byte.
wchar_t DecodeUtf8(const std::string& text, size_t at, size_t* length) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    // The number of continuation bytes that must follow; 99 marks a byte that cannot start a
    // sequence.
    size_t need = lead < 0x80             ? 0
                  : (lead & 0xE0) == 0xC0 ? 1
                  : (lead & 0xF0) == 0xE0 ? 2
                  : (lead & 0xF8) == 0xF0 ? 3
                                          : 99;
    *length = 1;
    if (need == 0) {
        return static_cast<wchar_t>(lead);
    }
    if (need == 99 || at + need >= text.size()) {
        return L'\uFFFD';
    }
    // The mask keeps the lead byte's payload bits, and each following byte adds six more: E2 82 AC
    // gives 0x2, then 0x82, then 0x20AC.
    uint32_t value = lead & (0x3F >> need);
    for (size_t i = 1; i <= need; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) {
            return L'\uFFFD';
        }
        value = (value << 6) | (next & 0x3F);
    }
    *length = need + 1;
    return static_cast<wchar_t>(value);
}

Glyph MakeGlyph(wchar_t ch, size_t begin, size_t end) {
    Glyph glyph;
    glyph.begin = static_cast<uint16_t>(begin);
    glyph.end = static_cast<uint16_t>(end);
    if (ch == L'\n' || ch == L'\r') {
        glyph.ch = ch; // line ends take no cell; wrapping breaks at '\n'
        glyph.width = 0;
        return glyph;
    }
    // Control characters skip wcwidth and, like whatever it finds unprintable or without width,
    // become a one-cell '?', so nothing can move the cursor unexpectedly.
    int width = ch < 0x20 || ch == 0x7F ? -1 : wcwidth(ch);
    if (width < 1 || width > 2) {
        ch = L'?';
        width = 1;
    }
    glyph.ch = ch;
    glyph.width = width;
    return glyph;
}

} // namespace

std::vector<Glyph> AnsiGlyphs(const std::string& ansi) {
    std::vector<Glyph> glyphs;
    // Glyphs hold 16-bit byte offsets, so text past 65535 bytes is left out.
    size_t limit = std::min<size_t>(ansi.size(), UINT16_MAX);
    for (size_t at = 0; at < limit;) {
        // A lead byte with nothing after it is taken as a single byte, which keeps the range
        // inside the text.
        size_t length =
            dos::IsLeadByte(static_cast<unsigned char>(ansi[at])) && at + 1 < limit ? 2 : 1;
        unsigned char first = static_cast<unsigned char>(ansi[at]);
        wchar_t ch = L'?';
        if (first < 0x80) {
            ch = static_cast<wchar_t>(first);
        } else {
            std::string utf8 = AnsiToUtf8(ansi.substr(at, length));
            size_t used = 0;
            ch = utf8.empty() ? L'?' : DecodeUtf8(utf8, 0, &used);
            if (used != utf8.size()) {
                ch = L'?'; // kept as raw bytes: not one character
            }
        }
        glyphs.push_back(MakeGlyph(ch, at, at + length));
        at += length;
    }
    return glyphs;
}

std::vector<Glyph> Utf8Glyphs(const std::string& utf8) {
    std::vector<Glyph> glyphs;
    size_t limit = std::min<size_t>(utf8.size(), UINT16_MAX);
    for (size_t at = 0; at < limit;) {
        size_t length = 1;
        wchar_t ch = DecodeUtf8(utf8, at, &length);
        glyphs.push_back(MakeGlyph(ch, at, at + length));
        at += length;
    }
    return glyphs;
}

int CellsOf(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
    int cells = 0;
    for (size_t i = from; i < to && i < glyphs.size(); ++i) {
        cells += glyphs[i].width;
    }
    return cells;
}

// An offset inside a double-byte pair gives the next glyph: for a pair at bytes 3 and 4, offset 4
// finds the glyph that begins at 5. Past the last glyph the result is the glyph count.
size_t GlyphAtByte(const std::vector<Glyph>& glyphs, uint16_t byte) {
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i].begin >= byte) {
            return i;
        }
    }
    return glyphs.size();
}

// Fills a line until the next glyph would not fit, then goes back to the last blank passed. "ab
// cdef" at width 5 stops before 'e' and gives [0,2) and [3,7). Each pass moves start forward, so
// the loop ends; an empty text gives no lines.
std::vector<LineRange> WrapGlyphs(const std::vector<Glyph>& glyphs, int width) {
    std::vector<LineRange> lines;
    if (width < 1) {
        width = 1;
    }
    size_t start = 0;
    while (start < glyphs.size()) {
        size_t end = start;
        size_t lastBlank = SIZE_MAX;
        int cells = 0;
        bool newline = false;
        while (end < glyphs.size()) {
            const Glyph& glyph = glyphs[end];
            if (glyph.ch == L'\n') {
                newline = true;
                break;
            }
            if (cells + glyph.width > width) {
                break;
            }
            if (glyph.ch == L' ') {
                lastBlank = end;
            }
            cells += glyph.width;
            ++end;
        }
        if (newline || end == glyphs.size()) {
            lines.push_back({start, end});
            // The line end is stepped over and belongs to no range, so "a\n\nb" gives [0,1), [2,2)
            // and [3,4), while a final '\n' adds no empty line.
            start = end + (newline ? 1 : 0);
            continue;
        }
        // A blank at the very start is no place to break, since the line would come out empty.
        if (lastBlank != SIZE_MAX && lastBlank > start) {
            end = lastBlank;
        }
        if (end == start) {
            end = start + 1; // a glyph wider than the line still goes somewhere
        }
        lines.push_back({start, end});
        start = end;
        // Blanks at a wrap are dropped here; those after a '\n' are kept as indentation.
        while (start < glyphs.size() && glyphs[start].ch == L' ') {
            ++start;
        }
    }
    return lines;
}

// The shortest UTF-8 form for the value; anything above 0x10FFFF gives an empty string.
std::string WideToUtf8(wchar_t ch) {
    uint32_t value = static_cast<uint32_t>(ch);
    std::string out;
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x110000) {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
    return out;
}

} // namespace host::tty
