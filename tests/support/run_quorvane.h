// Runs the launcher as its own process, as a user would, and collects what it showed.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/json_lines.h"

namespace testing_support {

struct RunOptions {
    std::filesystem::path image;            // host path of the image
    std::filesystem::path machineDir;       // --machine (drive C:); empty: a fresh one per run
    std::filesystem::path workDir;          // -C (drive D:); empty: the test's current directory
    std::string script;                     // script text (written to a file for --script)
    std::vector<std::string> options;       // further launcher options (e.g. "--allow-run")
    std::vector<std::string> args;          // ARG... after the image
    std::map<std::string, std::string> env; // added to the environment (TEMP, TMP, TZ, ...)
    std::vector<std::string> unsetEnv;      // removed from the environment
    int fileSizeLimit = 0;                  // RLIMIT_FSIZE in bytes for the run; 0: none
    // When set: the run sees an empty read-only file system at this folder (which must exist),
    // mounted in a mount namespace of its own, so nothing outside the run sees it.
    std::filesystem::path readOnlyMount;
    // When not empty: the launcher's whole command line after the program (batch mode, say),
    // instead of the script display's options, the image and ARG...
    std::vector<std::string> commandLine;
    // Called with the launcher's process id while it runs (beside the reading of its output),
    // to signal it, say; the run is waited for once this returns.
    std::function<void(pid_t)> whileRunning;
};

struct RunResult {
    int exitCode = -1;
    std::string stdoutText;
    std::string stderrText;
    std::vector<Event> events;
    // The events of one kind ("box", "dialog", ...), in order.
    std::vector<Event> Events(const std::string& kind) const;
};

RunResult RunQuorvane(const RunOptions& options);

} // namespace testing_support
