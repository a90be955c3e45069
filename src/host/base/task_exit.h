// The end of the task: DOS function 4Ch and every other way the program's run ends go through
// ExitTask, which runs the hooks the machine and the display added.
#pragma once

#include <functional>

namespace host {

// Hooks run when the task ends, on every path (the program's return and Int21Exit alike), in the
// order they were added; they receive the exit code.
void AddTaskExitHook(std::function<void(int)> hook);
// Runs the hooks once and ends the process with the code. Messages that could not be written to
// stderr make it 2: the run's report was lost.
[[noreturn]] void ExitTask(int code);
// For a hook that finds the run's record incomplete (a transcript write failed), and for a stop
// by a signal: the process ends with this code instead (a lost stderr does not change it); the
// hooks still receive the task's own.
void SetTaskExitCode(int code);

// For drivers that run the program many times in one process (the fuzz targets): while set,
// ExitTask runs the hooks and then throws TaskExited instead of ending the process, so that the
// driver can catch it, stop the machine and go on with the next run. Off by default.
struct TaskExited {
    int code; // the low byte of the task's exit code
};
void SetTaskExitThrows(bool throws);

} // namespace host
