// The module's entry point: opens the desktop and the font and makes the display.
#include "display/gui/module.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// SDL opens the X input method in the locale the environment names, and libX11 then reads
// that locale's compose table: for a UTF-8 locale some 5700 lines, about 10 ms of CPU at every
// start. The C locale's table has 474: the dead keys (^ ` ~ ' " and the rest) and the Latin-1
// signs CP932 has, though not the sequences for arrows, Greek or mathematical signs; typed
// text still arrives as UTF-8 (kana from a keyboard or a tool included). So the C locale is
// used for that moment unless the user chose otherwise: an input method (XMODIFIERS,
// SDL_IM_MODULE), a compose table of their own, or Wayland, whose compose handling is not
// libX11's.
bool ComposeTableOfTheLocaleWanted() {
    if (Named("XMODIFIERS") || Named("SDL_IM_MODULE") || Named("XCOMPOSEFILE") ||
        Named("WAYLAND_DISPLAY")) {
        return true;
    }
    const char* home = std::getenv("HOME");
    std::error_code ignored;
    return home != nullptr &&
           std::filesystem::exists(std::filesystem::path(home) / ".XCompose", ignored);
}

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
    // was. Both variables are set before the font thread starts and put back after it ends:
    // nothing else runs then. (The font is asked for by language, so the locale does not
    // change which one is found.)
    std::unique_ptr<Desktop> desktop;
    FontChoice choice;
    {
        std::optional<TemporaryVariable> bus;
        if (std::getenv(SESSION_BUS_VARIABLE) == nullptr) {
            bus.emplace(SESSION_BUS_VARIABLE, NO_SESSION_BUS);
        }
        std::optional<TemporaryVariable> locale;
        if (!ComposeTableOfTheLocaleWanted()) {
            locale.emplace("LC_ALL", "C");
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
