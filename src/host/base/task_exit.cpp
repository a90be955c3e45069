// The end of the task: int 21h function 4Ch, and the exit hooks every end runs.
#include "base/task_exit.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "int21.h"

namespace host {
namespace {

struct ExitHooks {
    std::vector<std::function<void(int)>> hooks;
    bool running = false;
    bool throws = false;
    std::optional<int> replacedCode;
};

constexpr int LOST_REPORT_EXIT = 2;

ExitHooks& Hooks() {
    static ExitHooks hooks;
    return hooks;
}

} // namespace

void AddTaskExitHook(std::function<void(int)> hook) {
    Hooks().hooks.push_back(std::move(hook));
}

void SetTaskExitThrows(bool throws) {
    Hooks().throws = throws;
}

void SetTaskExitCode(int code) {
    Hooks().replacedCode = code;
}

// The exit code is the low byte, as DOS passes it on (so -1 becomes 255). A hook that ends the
// task itself does not run the hooks a second time.
[[noreturn]] void ExitTask(int code) {
    ExitHooks& exit = Hooks();
    int status = code & 0xFF;
    if (!exit.running) {
        exit.running = true;
        for (auto& hook : exit.hooks) {
            hook(status);
        }
        if (exit.throws) {
            exit.running = false; // the next run in this process ends through its hooks again
            exit.replacedCode.reset();
            throw TaskExited{status};
        }
    }
    bool lostReport = std::fflush(nullptr) != 0 || std::ferror(stderr) != 0;
    if (exit.replacedCode) {
        status = *exit.replacedCode & 0xFF;
    } else if (lostReport) {
        status = LOST_REPORT_EXIT;
    }
    std::exit(status);
}

} // namespace host

// Exit (4Ch): runs the machine's exit hooks and ends the process with the code.
[[noreturn]] void Int21Exit(uint8_t code) {
    host::ExitTask(code);
}
