// The displays of the web edition: the graphical one is linked in (a page has no modules to load)
// and draws into the page; a page has no terminal.
#include "display/factory.h"

#include "display/gui/gui_display.h"
#include "display/recorded_display.h"
#include "user/display.h"

namespace host {
namespace {

// The graphical display as the page has it: a page starts no programs, so the command after
// extraction is never offered to be started (the page shows it instead).
class PageDisplay : public gui::GuiDisplay {
  public:
    using GuiDisplay::GuiDisplay;
    bool ConsentToRun(const RunRequest&) override { return false; }
};

} // namespace

std::unique_ptr<Display> MakeGuiDisplay(const DisplayOptions& options, std::string* error) {
    std::unique_ptr<gui::Desktop> desktop = gui::Desktop::Open(error);
    if (!desktop) {
        return nullptr;
    }
    int scale = options.scale > 0 ? options.scale : 1;
    std::string warning;
    std::unique_ptr<gui::Font> font =
        gui::Font::Open(gui::FindFont(), CELL_HEIGHT * scale, &warning);
    if (!warning.empty()) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    std::unique_ptr<Transcript> transcript = OpenTranscript(options, error);
    if (!transcript && !options.transcriptPath.empty()) {
        return nullptr;
    }
    auto display = std::make_unique<PageDisplay>(std::move(desktop), std::move(font), scale);
    return WithTranscript(std::move(display), std::move(transcript));
}

std::unique_ptr<Display> MakeTtyDisplay(const DisplayOptions&, std::string* error) {
    *error = "quorvane: a web page has no terminal display";
    return nullptr;
}

} // namespace host
