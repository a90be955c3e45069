// Making the displays and handing one to the window system.
#include "display/factory.h"

#include <fstream>
#include <iostream>
#include <sstream>

#include "display/recorded_display.h"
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
    if (options.scriptPath == "-") {
        std::ostringstream text;
        text << std::cin.rdbuf();
        script = text.str();
    } else if (!options.scriptPath.empty()) {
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
        std::string name =
            options.scriptPath.empty() || options.scriptPath == "-" ? "script" : options.scriptPath;
        *error = "quorvane: " + name + ": " + problem;
        return nullptr;
    }
    std::unique_ptr<Transcript> transcript = OpenTranscript(options, error);
    if (!transcript && !options.transcriptPath.empty()) {
        return nullptr;
    }
    auto display =
        std::make_unique<ScriptDisplay>(std::move(actions), transcript.get(), options.allowRun);
    return WithTranscript(std::move(display), std::move(transcript));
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
