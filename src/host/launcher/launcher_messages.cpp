#include "launcher/launcher_messages.h"

#include "base/host_notes.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "base/written_files.h"
#include "dos/host_file.h"
#include "kernel/machine.h"

#include <cstdio>
#include <sys/stat.h>

namespace host::launcher {
namespace {

// Every option the launcher takes, with a value or without.
constexpr const char* LAUNCHER_OPTIONS[] = {
    "--machine", "-C",          "--work", "--ui",   "--script",  "--transcript",
    "--memory",  "--code-page", "--env",  "--help", "--version", "--allow-run",
};

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(line).c_str());
}

} // namespace

std::string ImageSignatureProblem(const std::string& path) {
    char signature[2] = {};
    if (ReadHostFileStart(path, signature, sizeof signature) == 2 && signature[0] == 'M' &&
        signature[1] == 'Z') {
        return {};
    }
    return "cannot run '" + path + "': not a DOS or Windows program (it does not start with MZ)";
}

bool IsLauncherOption(const std::string& word) {
    std::string name = word.substr(0, word.find('='));
    for (const char* option : LAUNCHER_OPTIONS) {
        if (name == option && (name.rfind("--", 0) == 0 || name == word)) {
            return true;
        }
    }
    return false;
}

void WarnAboutOptionsAfterImage(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (IsLauncherOption(arg)) {
            Say("warning: '" + arg +
                "' comes after IMAGE and went to the program's command line; the launcher's "
                "options go before IMAGE");
        }
    }
}

std::optional<pid_t> InstanceHolderPid(const std::string&) {
    int pid = AnotherInstancePid();
    return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

std::string AnotherCopyMessage(std::optional<pid_t> pid) {
    std::string who = pid ? " (process " + std::to_string(*pid) + ")" : std::string();
    return "another copy of this image is running" + who + "; this one ends without doing anything";
}

void ReportAtTaskEnd(bool anotherCopy, std::optional<pid_t> holder) {
    AddTaskExitHook([anotherCopy, holder](int) {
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
