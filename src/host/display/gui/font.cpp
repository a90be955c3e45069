#include "display/gui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "base/code_page.h"
#include "base/utf8.h"
#include <sys/stat.h>

#include <cstdlib>

#include "kernel/machine.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr char32_t PROBE = 0x65E5; // a kanji: a font with it draws the Japanese texts

// Tells full-width characters from half-width ones for the advance GlyphOf assumes before the font
// has its say. The range from U+FF00 stops at U+FF60 because the half-width katakana that follow
// take half a cell.
bool WideCharacter(char32_t ch) {
    return (ch >= 0x1100 && ch <= 0x115F) || (ch >= 0x2E80 && ch <= 0xA4CF) ||
           (ch >= 0xAC00 && ch <= 0xD7A3) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F) || (ch >= 0xFF00 && ch <= 0xFF60) ||
           (ch >= 0xFFE0 && ch <= 0xFFE6);
}

struct FontFile {
    std::string path;
    int index = 0;
    bool japanese = false;
};

// Asks fontconfig for a font by pattern; none when it has nothing at all.
std::optional<FontFile> MatchFont(const char* pattern) {
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (wanted == nullptr) {
        return std::nullopt;
    }
    // FcFontMatch expects a pattern that has been through both substitutions; they apply the
    // user's configuration and fill in what the pattern leaves open.
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, wanted, &result);
    FcPatternDestroy(wanted);
    if (found == nullptr) {
        return std::nullopt;
    }
    std::optional<FontFile> file;
    FcChar8* path = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &path) == FcResultMatch) {
        // The string belongs to the found pattern, so it is copied into the FontFile before that
        // pattern is destroyed below.
        file = FontFile{reinterpret_cast<const char*>(path), 0, false};
        FcPatternGetInteger(found, FC_INDEX, 0, &file->index);
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch) {
            // fontconfig answers with its nearest font even when the wanted one is not installed,
            // so the character set is what shows whether the font can draw Japanese.
            file->japanese = FcCharSetHasChar(chars, PROBE) != 0;
        }
    }
    FcPatternDestroy(found);
    return file;
}

// The 16-dot faces, in the order Font::bitmapFaces_ keeps them: Latin-1 (a real backslash and
// tilde), JIS X 0201 for the half-width kana, JIS X 0208 for the full-width characters.
constexpr const char* BITMAP_FILES[] = {"shnm8x16a.pcf.gz", "shnm8x16r.pcf.gz", "shnmk16.pcf.gz"};
constexpr int BITMAP_CELL = 16;
enum BitmapFace { LATIN, KANA, KANJI };

// Where the X11 bitmap fonts of the data folders are (XDG_DATA_DIRS, else /usr/local/share and
// /usr/share); the first folder that has all three faces.
std::string FindBitmapDir() {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs != nullptr && *dirs != '\0' ? dirs : "/usr/local/share:/usr/share";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = std::min(list.find(':', start), list.size());
        std::string dir = list.substr(start, end - start) + "/fonts/X11/misc/";
        bool all = end > start;
        for (const char* file : BITMAP_FILES) {
            struct stat info {};
            all = all && stat((dir + file).c_str(), &info) == 0;
        }
        if (all) {
            return dir;
        }
        start = end + 1;
    }
    return "";
}

void EncodeUtf8(char32_t ch, std::string* out) {
    if (ch < 0x80) {
        out->push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else if (ch < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
        out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
}

// The bitmap face and its code for a character: Latin-1 as itself, half-width kana by their
// JIS X 0201 code, the rest by the JIS X 0208 row and cell its Shift-JIS bytes stand for. None
// for a character the code page cannot write in one of those.
std::optional<std::pair<BitmapFace, unsigned>> BitmapCode(char32_t ch) {
    if (ch < 0x100) {
        return std::pair{LATIN, static_cast<unsigned>(ch)};
    }
    if (ch >= 0xFF61 && ch <= 0xFF9F) {
        return std::pair{KANA, static_cast<unsigned>(ch - 0xFF61 + 0xA1)};
    }
    std::string utf8;
    EncodeUtf8(ch, &utf8);
    std::string sjis = Utf8ToAnsi(utf8);
    if (sjis.size() != 2) {
        return std::nullopt;
    }
    unsigned s1 = static_cast<unsigned char>(sjis[0]);
    unsigned s2 = static_cast<unsigned char>(sjis[1]);
    if (s1 < 0x81 || s1 > 0xEF || (s1 > 0x9F && s1 < 0xE0) || s2 < 0x40 || s2 == 0x7F ||
        s2 > 0xFC) {
        return std::nullopt;
    }
    unsigned lead = s1 >= 0xE0 ? s1 - 0x40 : s1;
    unsigned row = (lead - 0x81) * 2 + 0x21;
    unsigned cell = 0;
    if (s2 >= 0x9F) {
        ++row;
        cell = s2 - 0x9F + 0x21;
    } else {
        cell = s2 - 0x40 + 0x21 - (s2 >= 0x80 ? 1 : 0);
    }
    return std::pair{KANJI, (row << 8) | cell};
}

} // namespace

FontChoice FindFont() {
    FontChoice choice;
    if (FcInit() == FcFalse) {
        choice.fontconfigOk = false;
        return choice;
    }
    // A fixed-pitch Japanese font keeps half-width characters to the System font's cell of
    // 8 pixels and full-width ones to two cells, as the templates were laid out for.
    std::optional<FontFile> file = MatchFont("IPAGothic:lang=ja:spacing=mono");
    if (!file || !file->japanese) {
        file = MatchFont(":lang=ja");
    }
    choice.japanese = file && file->japanese;
    if (!choice.japanese) {
        file = MatchFont("monospace");
    }
    FcFini(); // the file is found; fontconfig's tables are not needed again
    // Not through fontconfig: Debian's configuration hides bitmap fonts from it.
    choice.bitmapDir = FindBitmapDir();
    if (file) {
        choice.path = file->path;
        choice.index = file->index;
    }
    return choice;
}

std::unique_ptr<Font> Font::Open(const FontChoice& choice, int cellHeight, std::string* warning) {
    auto font = std::make_unique<Font>(cellHeight);
    if (!choice.fontconfigOk) {
        *warning = "quorvane: fontconfig cannot be used; texts will not show";
        return font;
    }
    bool loaded = !choice.path.empty() && font->Load(choice.path, choice.index);
    if (cellHeight == BITMAP_CELL && !choice.bitmapDir.empty() && font->library_ != nullptr) {
        for (const char* file : BITMAP_FILES) {
            FT_Face face = nullptr;
            if (FT_New_Face(static_cast<FT_Library>(font->library_),
                            (choice.bitmapDir + file).c_str(), 0, &face) != 0) {
                break;
            }
            font->bitmapFaces_.push_back(face);
        }
        if (font->bitmapFaces_.size() == std::size(BITMAP_FILES)) {
            FT_Face latin = static_cast<FT_Face>(font->bitmapFaces_[LATIN]);
            if (latin->num_fixed_sizes > 0) {
                FT_Select_Size(latin, 0);
            }
            font->baseline_ = static_cast<int>(latin->size->metrics.ascender >> 6);
        }
    }
    if (!choice.japanese) {
        *warning =
            std::string("quorvane: no Japanese font found (install fonts-ipafont-gothic); ") +
            (loaded ? "Japanese texts will not show" : "no font loads: texts will not show");
    } else if (!loaded) {
        *warning = "quorvane: cannot load the font " + choice.path + "; texts will not show";
    }
    return font;
}

Font::~Font() {
    for (void* face : bitmapFaces_) {
        FT_Done_Face(static_cast<FT_Face>(face));
    }
    if (face_ != nullptr) {
        FT_Done_Face(static_cast<FT_Face>(face_));
    }
    if (library_ != nullptr) {
        FT_Done_FreeType(static_cast<FT_Library>(library_));
    }
}

bool Font::Load(const std::string& file, int index) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        return false;
    }
    // Stored before anything else can fail, so the destructor releases the library even when the
    // face does not open.
    library_ = library;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), index, &face) != 0) {
        return false;
    }
    face_ = face;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(cellHeight_)) != 0) {
        return false;
    }
    // The baseline where the font's ascent and descent share the cell in proportion.
    long ascent = face->size->metrics.ascender;
    // FreeType gives the descender as a negative number below the baseline. Its 26.6 units cancel
    // out in the division: ascent 896 and descent 128 in a cell of 16 give (14336 + 512) / 1024, a
    // baseline of 14.
    long descent = -face->size->metrics.descender;
    baseline_ =
        ascent + descent > 0
            ? static_cast<int>((ascent * cellHeight_ + (ascent + descent) / 2) / (ascent + descent))
            : cellHeight_ * 7 / 8;
    return true;
}

const Font::Glyph& Font::GlyphOf(char32_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) {
        return it->second;
    }
    Glyph glyph;
    glyph.advance = cellHeight_ / (WideCharacter(ch) ? 1 : 2);
    // The slot's bitmap as ink, one byte a pixel.
    auto take = [&glyph](FT_GlyphSlot slot) {
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.ink.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
        for (int y = 0; y < glyph.rows; ++y) {
            const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
            for (int x = 0; x < glyph.width; ++x) {
                bool set = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                               ? (row[x >> 3] & (0x80 >> (x & 7))) != 0
                               : row[x] >= 128;
                glyph.ink[static_cast<size_t>(y * glyph.width + x)] = set ? 1 : 0;
            }
        }
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    };
    // The 16-dot face's own pixels, as drawn by hand for this size.
    if (bitmapFaces_.size() == std::size(BITMAP_FILES)) {
        if (std::optional<std::pair<BitmapFace, unsigned>> code = BitmapCode(ch)) {
            FT_Face bitmapFace = static_cast<FT_Face>(bitmapFaces_[code->first]);
            FT_UInt index = bitmapFace->num_charmaps > 0
                                ? (FT_Set_Charmap(bitmapFace, bitmapFace->charmaps[0]),
                                   FT_Get_Char_Index(bitmapFace, code->second))
                                : 0;
            if (index != 0 && FT_Load_Glyph(bitmapFace, index, FT_LOAD_DEFAULT) == 0 &&
                (bitmapFace->glyph->format == FT_GLYPH_FORMAT_BITMAP ||
                 FT_Render_Glyph(bitmapFace->glyph, FT_RENDER_MODE_MONO) == 0)) {
                take(bitmapFace->glyph);
                return glyphs_.emplace(ch, std::move(glyph)).first->second;
            }
        }
    }
    FT_Face face = static_cast<FT_Face>(face_);
    if (face != nullptr && FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Strokes one pixel in sixteen heavier: the bold look of the System font.
            FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(48, cellHeight_ * 4));
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
            take(slot);
        } else {
            glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        }
    }
    return glyphs_.emplace(ch, std::move(glyph)).first->second;
}

} // namespace host::gui
