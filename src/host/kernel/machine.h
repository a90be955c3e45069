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
// Releases what StartMachine set up and returns every table of the machine (drives, handles,
// searches, memory, windows, queue, resources, device contexts) to its state at start; tests
// start a fresh machine per case.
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

// The host path a DOS path resolves to (for the window system's file dialog and the shell);
// false when it names no mounted drive.
bool ResolveDosPath(const char* dosPath, std::string* hostPath);

// The letters of the mounted drives, in order ("CDZ" and any further ones).
std::string MountedDrives();
// True when the drive refuses writes.
bool IsDriveReadOnly(char letter);

} // namespace host
