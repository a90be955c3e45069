// Making the displays and handing one to the window system.
#include "display/factory.h"

#include <fstream>
#include <sstream>

#include "display/script_display.h"
#include "kernel/machine.h"
#include "user/window_system.h"

namespace host {
namespace {

std::unique_ptr<Display>& Installed() {
    static std::unique_ptr<Display> display;
    return display;
}

} // namespace

std::unique_ptr<Display> MakeScriptDisplay(const DisplayOptions& options, std::string* error) {
    std::string script;
    if (!options.scriptPath.empty()) {
        std::ifstream in(options.scriptPath, std::ios::binary);
        if (!in) {
            *error = "quorvane: cannot read the script " + options.scriptPath;
            return nullptr;
        }
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
    }
    std::vector<ScriptAction> actions;
    std::string problem;
    if (!ParseScript(script, &actions, &problem)) {
        std::string name = options.scriptPath.empty() ? "script" : options.scriptPath;
        *error = "quorvane: " + name + ": " + problem;
        return nullptr;
    }
    std::unique_ptr<Transcript> transcript;
    if (!options.transcriptPath.empty()) {
        transcript = std::make_unique<Transcript>();
        if (!transcript->Open(options.transcriptPath, &problem)) {
            *error = "quorvane: " + problem;
            return nullptr;
        }
    }
    return std::make_unique<ScriptDisplay>(std::move(actions), std::move(transcript),
                                           options.allowRun);
}

// The first installation also hooks the end of the task, so that the display hears of it on
// every path.
void InstallDisplay(std::unique_ptr<Display> display) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        AddTaskExitHook([](int code) {
            if (Installed()) {
                Installed()->TaskEnded(code);
            }
        });
    }
    Installed() = std::move(display);
}

Display& CurrentDisplay() {
    if (!Installed()) {
        std::string ignored;
        Installed() = MakeScriptDisplay(DisplayOptions{}, &ignored);
    }
    return *Installed();
}

} // namespace host
