// Building the machine the program runs on: drives, memory, environment, code page. Host-side
// only; the program never includes this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host {

struct MachineOptions {
    std::string machineDir; // host directory of C:; empty: $XDG_DATA_HOME/quorvane/drive_c
    std::string workDir;    // host directory of D:; empty: the current directory
    std::string imagePath;  // host path of the program file (GetModuleFileName gives its DOS path)
    uint32_t memoryKiB = 0; // global memory of the machine; 0: no limit of its own
    std::string codePage = "CP932"; // ANSI code page of the DOS side
    std::vector<std::string> env;   // --env settings in order (see kernel/environment.h)
};

// Mounts the drives (creating C:\WINDOWS, C:\WINDOWS\SYSTEM and C:\WINDOWS\TEMP when missing), sets
// up the kernel's memory, environment and module; false with a one-line error when it cannot.
bool StartMachine(const MachineOptions& options, std::string* error);
// Releases what StartMachine set up (tests start a fresh machine per case).
void StopMachine();

// The program file the machine runs: GetModuleFileName gives its DOS path and OpenFile searches
// its directory. StartMachine sets it from the options; tests may point it elsewhere.
void SetImagePath(const std::string& hostPath);
// True when another live process runs the same image: StartMachine tries an advisory lock keyed
// by the image's real path and inode (kernel/instance_lock.h) and holds it until StopMachine or
// the end of the process.
bool AnotherInstanceRunning();
// The process id the other copy wrote into the lock file; 0 when none runs or it is unknown.
int AnotherInstancePid();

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

// Code page conversion at the host boundary; bytes that do not convert are kept as they are.
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

// The host path a DOS path resolves to (for the window system's file dialog and the shell);
// false when it names no mounted drive.
bool ResolveDosPath(const char* dosPath, std::string* hostPath);

// The letters of the mounted drives, in order ("CDZ" and any further ones).
std::string MountedDrives();
// True when the drive refuses writes.
bool IsDriveReadOnly(char letter);

} // namespace host
