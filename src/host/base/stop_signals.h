// Ending a run on a signal the way Cancel during extraction ends it: the file being written is
// discarded (no partial file under any name), the exit hooks run (the display gives the terminal
// back, the transcript gets its exit event), and the exit code is 128 + the signal number.
//
// The handler only records the signal; the run ends at the next place that looks: the message
// pump, the displays' waits, and every DOS read and write (a blocked one returns early with
// EINTR, as the handler is installed without SA_RESTART).
#pragma once

#include <csignal>

namespace host {

namespace detail {
// Set by the handler; read with a plain load on every DOS read and write.
extern volatile std::sig_atomic_t pendingStopSignal;
// The slow half of StopIfSignalled, once a signal has arrived.
void StopOnPendingSignal();
} // namespace detail

// Watches SIGTERM and SIGHUP, and SIGINT too when interrupt is set (the terminal display takes
// Ctrl+C as a key and leaves SIGINT to itself; the script display and batch mode stop on it).
// Also discards, when the task ends, every file still being created. Any way in that runs the
// machine unattended calls this once before the program starts.
void WatchStopSignals(bool interrupt);

// What a stop, and every end of the task once signals are watched, does first: the machine sets
// it to discard the files being created (no partial file under any name).
void SetDiscardOnStop(void (*discard)());
// What a stop signal alone does before that: the machine sets it to put back the old file of the
// last replacement, which the program had not yet shown it keeps.
void SetUndoOnStop(void (*undo)());

// The signal that asked the run to stop, 0 while none has.
int PendingStopSignal();

// When a stop signal has arrived: discards the files being created, says on stderr which signal
// ended the run and ends the process with 128 + its number (ExitTask, so the exit hooks run; a
// driver that had ExitTask throw ends all the same). Returns at once otherwise: one load of the
// flag, inline, as it is checked at every DOS read and write.
inline void StopIfSignalled() {
    if (detail::pendingStopSignal != 0) {
        detail::StopOnPendingSignal();
    }
}

} // namespace host
