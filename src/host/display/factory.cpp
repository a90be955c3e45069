// Making the displays and handing one to the window system.
#include "display/factory.h"

#include "display/recorded_display.h"
#include "display/script_display.h"
#include "dos/host_file.h"

#include <unistd.h>

namespace host {
// An empty script path leaves the script empty, and that text still goes through ParseScript like
// text that was read. Errors come back through error with a null result.
std::unique_ptr<Display> MakeScriptDisplay(const DisplayOptions& options, std::string* error) {
    std::string script;
    if (options.scriptPath == "-") {
        ReadAll(STDIN_FILENO, &script); // what standard input holds, as far as it can be read
    } else if (!options.scriptPath.empty() && !ReadHostFile(options.scriptPath, &script)) {
        *error = "quorvane: cannot read the script " + options.scriptPath;
        return nullptr;
    }
    std::vector<ScriptAction> actions;
    std::string problem;
    if (!ParseScript(script, &actions, &problem)) {
        std::string name =
            options.scriptPath.empty() || options.scriptPath == "-" ? "script" : options.scriptPath;
        *error = "quorvane: " + name + ": " + problem;
        return nullptr;
    }
    // Opened only after the script has parsed, so a bad script returns before this call. A null
    // transcript counts as failure only when a path was given.
    std::unique_ptr<Transcript> transcript = OpenTranscript(options, error);
    if (!transcript && !options.transcriptPath.empty()) {
        return nullptr;
    }
    // The display borrows the transcript as a raw pointer, taken before ownership moves to
    // WithTranscript; moving a unique_ptr leaves the object's address unchanged.
    auto display = std::make_unique<ScriptDisplay>(std::move(actions), transcript.get(),
                                                   options.allowRun, options.mainDialog);
    return WithTranscript(std::move(display), std::move(transcript));
}

} // namespace host
