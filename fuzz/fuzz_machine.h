// The machine the fuzz targets run the program on, in process: fresh drives C: and D: under a
// private host directory for every input, a display that answers every box with its default
// button and remembers what it showed, the record and the window as start-up allocates them, and
// the task's end turned into an exception so that one process can run the program many times.
#pragma once

#include "base/context.h"
#include "base/task_exit.h"
#include "kernel/machine.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzzing {

struct ShownBox {
    std::string text;
    std::string caption;
    uint32_t style = 0;
};

class FuzzMachine {
  public:
    // Makes the private directory (once per process) and turns the task's end into TaskExited.
    FuzzMachine();
    ~FuzzMachine();
    FuzzMachine(const FuzzMachine&) = delete;
    FuzzMachine& operator=(const FuzzMachine&) = delete;

    // Empties the drives, writes the image to D:\PROGRAM.EXE, starts the machine on them and
    // allocates the record and the window (ctx); false when the host cannot do it.
    bool Start(const std::string& image);
    // Checks what a run left behind (handles and memory released, nothing outside the drives),
    // aborting with a message on a fault, and stops the machine.
    void Finish();

    // Runs one of the program's functions; true when it returned, false when it ended the task
    // (AbortExtraction), after which ctx is gone.
    template <typename Call>
    bool Run(Call call) {
        try {
            call();
            return true;
        } catch (const host::TaskExited& exited) {
            exitCode_ = exited.code;
            return false;
        }
    }

    std::filesystem::path DriveC() const { return root_ / "c"; }
    std::filesystem::path DriveD() const { return root_ / "d"; }
    // The boxes shown since Start, in order.
    const std::vector<ShownBox>& Boxes() const;
    // The exit code of the last run that ended the task.
    int ExitCode() const { return exitCode_; }

  private:
    std::filesystem::path root_;
    int exitCode_ = -1;
};

// Ends the process with a report when a condition the program guarantees does not hold.
[[noreturn]] void Fault(const std::string& what);
inline void Check(bool condition, const char* what) {
    if (!condition) {
        Fault(what);
    }
}

// The CRC-16/ARC of bytes, computed apart from the program's tables.
uint16_t Crc16(const uint8_t* data, size_t size);

} // namespace fuzzing
