// The module's entry point: opens the desktop and the font and makes the display.
#include "display/gui/module.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "display/gui/gui_display.h"
#include "display/recorded_display.h"

namespace {

constexpr const char* SESSION_BUS_VARIABLE = "DBUS_SESSION_BUS_ADDRESS";
// An address no transport of libdbus accepts: asking for the bus fails at once.
constexpr const char* NO_SESSION_BUS = "disabled:";

// An environment variable set while SDL starts and put back as it was (or taken away) after.
class TemporaryVariable {
  public:
    TemporaryVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
        setenv(name, value, 1);
    }
    ~TemporaryVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    TemporaryVariable(const TemporaryVariable&) = delete;
    TemporaryVariable& operator=(const TemporaryVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

} // namespace

extern "C" __attribute__((visibility("default"))) host::Display*
quorvane_make_gui_display(const host::DisplayOptions& options, std::string* error) {
    using namespace host::gui;
    // SDL asks libdbus for the session bus (for an input method that lives on it). When the
    // environment names none, libdbus would start a bus of its own through dbus-launch (a
    // daemon that outlives the run) or, without it, spend tens of milliseconds failing to and
    // leave a buffer behind. A desktop's input method is on the bus its session names, so
    // nothing is lost by saying there is none while SDL starts; the variable is taken away again
    // before the program runs, so that the command after extraction gets the environment as it
    // was. Set before the font thread starts and put back after it ends: nothing else runs then.
    std::unique_ptr<Desktop> desktop;
    FontChoice choice;
    {
        std::optional<TemporaryVariable> bus;
        if (std::getenv(SESSION_BUS_VARIABLE) == nullptr) {
            bus.emplace(SESSION_BUS_VARIABLE, NO_SESSION_BUS);
        }
        // The font is looked up while the display server opens; neither needs the other.
        std::future<FontChoice> lookup = std::async(std::launch::async, FindFont);
        desktop = Desktop::Open(error);
        choice = lookup.get();
    }
    if (!desktop) {
        return nullptr;
    }
    int scale = options.scale > 0 ? options.scale
                                  : DefaultScale(desktop->ScreenWidth(), desktop->ScreenHeight());
    if (int fits = FittingScale(scale, desktop->ScreenWidth(), desktop->ScreenHeight());
        fits != scale && options.scale > 0) {
        std::fprintf(stderr, "quorvane: --scale %d does not fit the %dx%d screen; using %d\n",
                     scale, desktop->ScreenWidth(), desktop->ScreenHeight(), fits);
        scale = fits;
    }
    std::string warning;
    std::unique_ptr<Font> font = Font::Open(choice, host::CELL_HEIGHT * scale, &warning);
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
