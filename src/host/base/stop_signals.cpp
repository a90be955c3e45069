#include "base/stop_signals.h"

#include "base/task_exit.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace host {

volatile std::sig_atomic_t detail::pendingStopSignal = 0;

namespace {

volatile std::sig_atomic_t& pendingSignal = detail::pendingStopSignal;

constexpr int STOP_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT};

void (*discardOnStop)() = nullptr;
void (*undoOnStop)() = nullptr;

void Discard() {
    if (discardOnStop != nullptr) {
        discardOnStop();
    }
}

// Only records the signal. The same signal again while the first is still being acted on (a run
// stuck somewhere that does not look) does what the signal does by default.
void OnStopSignal(int signal) {
    if (pendingSignal == signal) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(signal, &fallback, nullptr);
        raise(signal);
        return;
    }
    if (pendingSignal == 0) {
        pendingSignal = signal;
    }
}

} // namespace

void WatchStopSignals(bool interrupt) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : STOP_SIGNALS) {
        sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = 0; // no SA_RESTART: a blocked read or write returns and looks
    for (int signal : STOP_SIGNALS) {
        if (signal != SIGINT || interrupt) {
            sigaction(signal, &action, nullptr);
        }
    }
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        // Whatever ends the task, a file still being created never takes its name half done.
        AddTaskExitHook([](int) { Discard(); });
    }
}

void SetUndoOnStop(void (*undo)()) {
    undoOnStop = undo;
}

void SetDiscardOnStop(void (*discard)()) {
    discardOnStop = discard;
}

int PendingStopSignal() {
    return pendingSignal;
}

void detail::StopOnPendingSignal() {
    static bool stopping = false;
    int signal = pendingSignal;
    if (signal == 0 || stopping) {
        return;
    }
    stopping = true;
    if (undoOnStop != nullptr) {
        undoOnStop(); // the program had not gone on past the last replaced file
    }
    Discard();
    const char* name = sigabbrev_np(signal);
    std::string text = name != nullptr ? std::string("SIG") + name : std::to_string(signal);
    std::fprintf(stderr, "quorvane: stopped by %s\n", text.c_str());
    SetTaskExitThrows(false);      // a driver that runs many tasks (batch mode) ends here as well
    SetTaskExitCode(128 + signal); // also when the terminal that went away took stderr with it
    ExitTask(128 + signal);
}

} // namespace host
