#include "display/gui/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "base/code_page.h"
#include "kernel/machine.h"
#include "user/display.h"

namespace host::gui {
namespace {

constexpr char32_t PROBE = 0x65E5; // a kanji: a font with it draws the Japanese texts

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
        file = FontFile{reinterpret_cast<const char*>(path), 0, false};
        FcPatternGetInteger(found, FC_INDEX, 0, &file->index);
        FcCharSet* chars = nullptr;
        if (FcPatternGetCharSet(found, FC_CHARSET, 0, &chars) == FcResultMatch) {
            file->japanese = FcCharSetHasChar(chars, PROBE) != 0;
        }
    }
    FcPatternDestroy(found);
    return file;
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
    FT_Face face = static_cast<FT_Face>(face_);
    if (face != nullptr && FT_Load_Char(face, ch, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Strokes one pixel in sixteen heavier: the bold look of the System font.
            FT_Outline_Embolden(&slot->outline, std::max<FT_Pos>(48, cellHeight_ * 4));
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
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
        }
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    return glyphs_.emplace(ch, std::move(glyph)).first->second;
}

} // namespace host::gui
