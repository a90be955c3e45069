// The module's entry point: opens the desktop and the font and makes the display.
#include "display/gui/module.h"

#include <cstdio>
#include <future>

#include "display/gui/gui_display.h"
#include "display/recorded_display.h"

extern "C" __attribute__((visibility("default"))) host::Display*
quorvane_make_gui_display(const host::DisplayOptions& options, std::string* error) {
    using namespace host::gui;
    // The font is looked up while the display server opens; neither needs the other.
    std::future<FontChoice> choice = std::async(std::launch::async, FindFont);
    std::unique_ptr<Desktop> desktop = Desktop::Open(error);
    if (!desktop) {
        return nullptr;
    }
    int scale = options.scale > 0 ? options.scale
                                  : DefaultScale(desktop->ScreenWidth(), desktop->ScreenHeight());
    std::string warning;
    std::unique_ptr<Font> font = Font::Open(choice.get(), host::CELL_HEIGHT * scale, &warning);
    if (!warning.empty()) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    std::unique_ptr<host::Transcript> transcript = host::OpenTranscript(options, error);
    if (!transcript && !options.transcriptPath.empty()) {
        return nullptr;
    }
    auto display = std::make_unique<GuiDisplay>(std::move(desktop), std::move(font), scale);
    return host::WithTranscript(std::move(display), std::move(transcript)).release();
}
