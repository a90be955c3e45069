// Loading the graphical display. It lives in libquorvane-gui.so, beside the binary or in the
// installed library folder, so that a run with another display never loads SDL, FreeType or
// fontconfig: the module is opened with dlopen only when this display is asked for, and it
// calls the window system's functions that the binary exports.
#include "display/factory.h"

#include <climits>
#include <dlfcn.h>
#include <filesystem>
#include <unistd.h>

#include "display/gui/module.h"

namespace host {

#ifdef QUORVANE_GUI
namespace {

std::filesystem::path OwnDirectory() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return {};
    }
    return std::filesystem::path(std::string(buffer, static_cast<size_t>(length))).parent_path();
}

// The module's entry point; null with the loader's reason when no candidate loads.
gui::MakeDisplayEntry LoadModule(std::string* error) {
    std::filesystem::path own = OwnDirectory();
    const std::filesystem::path candidates[] = {own / gui::MODULE_NAME,
                                                own / "../lib/quorvane" / gui::MODULE_NAME};
    std::string reason = "not found";
    for (const std::filesystem::path& candidate : candidates) {
        if (!std::filesystem::exists(candidate)) {
            continue;
        }
        void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reason = dlerror();
            continue;
        }
        // Kept loaded for the rest of the process: the display's code lives in it.
        void* entry = dlsym(module, gui::ENTRY_NAME);
        if (entry != nullptr) {
            return reinterpret_cast<gui::MakeDisplayEntry>(entry);
        }
        reason = dlerror();
    }
    *error = std::string("quorvane: cannot load the graphical display (") + gui::MODULE_NAME +
             "): " + reason;
    return nullptr;
}

} // namespace

std::unique_ptr<Display> MakeGuiDisplay(const DisplayOptions& options, std::string* error) {
    static std::string loadError;
    static gui::MakeDisplayEntry entry = LoadModule(&loadError);
    if (entry == nullptr) {
        *error = loadError;
        return nullptr;
    }
    return std::unique_ptr<Display>(entry(options, error));
}

#else

std::unique_ptr<Display> MakeGuiDisplay(const DisplayOptions&, std::string* error) {
    *error = "quorvane: --ui gui: the graphical display was not built in (QUORVANE_GUI=OFF); use "
             "--ui tty or --ui script";
    return nullptr;
}

#endif

} // namespace host
