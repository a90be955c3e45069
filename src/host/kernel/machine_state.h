// What the kernel keeps about the running machine between calls.
#pragma once

#include <string>

namespace host {

struct MachineState {
    std::string imagePath;   // host path of the program file
    std::string environment; // NAME=value\0...\0\0 in the ANSI code page
    int instanceLockFd = -1; // holds the one-copy lock while this process runs the image
    bool anotherInstance = false;
    int anotherInstancePid = 0; // the process id the other copy wrote; 0: unknown
};

MachineState& Machine();

// "C:\WINDOWS" and "C:\WINDOWS\SYSTEM".
extern const char WINDOWS_DIRECTORY[];
extern const char SYSTEM_DIRECTORY[];

} // namespace host
