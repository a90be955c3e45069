// quorvane-iconexport OUTDIR: writes the program's icon 101 as the desktop's icon theme expects
// it, OUTDIR/hicolor/<N>x<N>/apps/quorvane.png and OUTDIR/hicolor/scalable/apps/quorvane.svg.
// The pixels come from the program's own resources, so the desktop shows what its dialogs show.
#include "icon_export.h"
#include "program.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace {

constexpr WORD PROGRAM_ICON = 101;

// Each size is made from the icon image it is a whole multiple of, so every pixel stays square.
struct Export {
    int size;
    int sourceSize;
};
constexpr Export EXPORTS[] = {{16, 16}, {32, 32}, {48, 16}, {64, 32}, {128, 32}, {256, 32}};

std::optional<iconexport::IndexedIcon> FindImage(int size) {
    for (WORD i = 0; i < ProgramResources.iconCount; ++i) {
        const ICONDEF& icon = ProgramResources.icons[i];
        if (icon.id != PROGRAM_ICON) {
            continue;
        }
        for (WORD j = 0; j < icon.imageCount; ++j) {
            const ICONIMAGEDEF& image = icon.images[j];
            if (image.width == size && image.height == size) {
                const size_t count = static_cast<size_t>(image.width) * image.height;
                return iconexport::IndexedIcon{image.width, image.height, {image.pixels, count}};
            }
        }
    }
    return std::nullopt;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: quorvane-iconexport OUTDIR\n";
        return 2;
    }
    const std::filesystem::path theme = std::filesystem::path(argv[1]) / "hicolor";
    for (const Export& e : EXPORTS) {
        const auto image = FindImage(e.sourceSize);
        if (!image) {
            std::cerr << "quorvane-iconexport: the program has no " << e.sourceSize << "x"
                      << e.sourceSize << " image of icon " << PROGRAM_ICON << "\n";
            return 1;
        }
        const std::string dir = std::to_string(e.size) + "x" + std::to_string(e.size);
        const auto path = theme / dir / "apps" / "quorvane.png";
        if (!WriteFile(path, iconexport::EncodePng(*image, e.size / e.sourceSize))) {
            std::cerr << "quorvane-iconexport: cannot write " << path << "\n";
            return 1;
        }
    }
    const auto drawn = FindImage(32); // the larger image, drawn at any size
    const auto svg = theme / "scalable" / "apps" / "quorvane.svg";
    if (!drawn || !WriteFile(svg, iconexport::EncodeSvg(*drawn))) {
        std::cerr << "quorvane-iconexport: cannot write " << svg << "\n";
        return 1;
    }
    return 0;
}
