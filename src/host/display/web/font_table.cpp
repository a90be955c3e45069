// The web edition's glyphs: a bitmap table made at build time from a 16-dot font (tools/fontgen),
// read once from the file the page puts in the machine's file system. Each glyph is drawn with
// every dot enlarged to the scale, so the cell stays 16 dots high at every size.
#include "display/gui/font.h"

#include <cstring>
#include <unordered_map>

#include "dos/host_file.h"

namespace host::gui {
namespace {

constexpr int TABLE_CELL = 16;
constexpr char TABLE_MAGIC[] = "QVG1";
constexpr const char* TABLE_PATH = "/font/glyphs.bin";

struct Entry {
    int width = 0;           // 8 or 16 dots
    const uint8_t* rows = 0; // TABLE_CELL rows of width / 8 bytes
};

// The table as loaded; the process has one font.
struct Table {
    std::string bytes;
    std::unordered_map<char32_t, Entry> entries;
};

Table& TheTable() {
    static Table table;
    return table;
}

uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

} // namespace

FontChoice FindFont() {
    return FontChoice{TABLE_PATH, 0, true, true, {}};
}

std::unique_ptr<Font> Font::Open(const FontChoice& choice, int cellHeight, std::string* warning) {
    auto font = std::make_unique<Font>(cellHeight);
    if (!font->Load(choice.path, choice.index)) {
        *warning =
            "quorvane: the glyph table " + choice.path + " cannot be read; texts will not show";
    }
    return font;
}

Font::~Font() = default;

bool Font::Load(const std::string& file, int) {
    Table& table = TheTable();
    if (table.entries.empty()) {
        std::string bytes;
        if (!ReadHostFile(file, &bytes) || bytes.size() < 8 ||
            bytes.compare(0, 4, TABLE_MAGIC) != 0) {
            return false;
        }
        table.bytes = std::move(bytes);
        uint32_t count = Le32(table.bytes, 4);
        size_t index = 8;
        size_t bitmap = index + static_cast<size_t>(count) * 5;
        for (uint32_t i = 0; i < count && bitmap <= table.bytes.size(); ++i, index += 5) {
            int width = static_cast<uint8_t>(table.bytes[index + 4]);
            size_t size = static_cast<size_t>(width / 8 * TABLE_CELL);
            if (bitmap + size > table.bytes.size()) {
                break;
            }
            table.entries[Le32(table.bytes, index)] = {
                width, reinterpret_cast<const uint8_t*>(table.bytes.data() + bitmap)};
            bitmap += size;
        }
    }
    baseline_ = cellHeight_;
    return !table.entries.empty();
}

const Font::Glyph& Font::GlyphOf(char32_t ch) {
    auto it = glyphs_.find(ch);
    if (it != glyphs_.end()) {
        return it->second;
    }
    const int scale = std::max(1, cellHeight_ / TABLE_CELL);
    Glyph glyph;
    auto entry = TheTable().entries.find(ch);
    int width = entry != TheTable().entries.end() ? entry->second.width : 0;
    // A character the table lacks keeps its place: a full cell for the wide ones.
    glyph.advance = (width != 0 ? width : (ch >= 0x2E80 ? 16 : 8)) * scale;
    if (width != 0) {
        glyph.width = width * scale;
        glyph.rows = TABLE_CELL * scale;
        glyph.top = glyph.rows; // the table's rows fill the cell from its top
        glyph.ink.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
        const uint8_t* rows = entry->second.rows;
        for (int y = 0; y < glyph.rows; ++y) {
            const uint8_t* row = rows + (y / scale) * (width / 8);
            for (int x = 0; x < glyph.width; ++x) {
                int dot = x / scale;
                glyph.ink[static_cast<size_t>(y * glyph.width + x)] =
                    (row[dot >> 3] >> (7 - (dot & 7))) & 1;
            }
        }
    }
    return glyphs_.emplace(ch, std::move(glyph)).first->second;
}

} // namespace host::gui
