#include "launcher/launcher_messages.h"

#include "base/host_notes.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "base/written_files.h"
#include "dos/host_file.h"
#include "kernel/machine.h"

#include <cstdio>

namespace host::launcher {
namespace {

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(line).c_str());
}

} // namespace

std::optional<pid_t> InstanceHolderPid(const std::string&) {
    int pid = AnotherInstancePid();
    // The path plays no part here; an id of zero or less becomes "none".
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

std::string AnotherCopyMessage(std::optional<pid_t> pid) {
    std::string who = pid ? " (process " + std::to_string(*pid) + ")" : std::string();
    return "another copy of this image is running" + who + "; this one ends without doing anything";
}

void ReportAtTaskEnd(bool anotherCopy, std::optional<pid_t> holder) {
    // Captured by value, because the hook runs after this function has returned.
    AddTaskExitHook([anotherCopy, holder](int) {
        // Deferred messages come first in both cases, before the early return below.
        PrintDeferredMessages();
        if (anotherCopy) {
            Say(AnotherCopyMessage(holder));
            return;
        }
        std::vector<std::string> summary = WrittenFilesSummary();
        if (summary.empty()) {
            Say("wrote no files");
        }
        for (const std::string& line : summary) {
            Say(line);
        }
    });
}

} // namespace host::launcher
