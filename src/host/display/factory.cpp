// Making the displays and handing one to the window system.
#include "display/factory.h"

#include <fstream>
#include <sstream>

#include "display/script_display.h"

namespace host {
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
                                           options.allowRun, options.mainDialog);
}

} // namespace host
