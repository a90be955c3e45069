// Building and tearing down the machine: drives, memory, code page, environment, the module file
// and the one-copy lock.
#include "kernel/machine.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/host_paths.h"
#include "base/machine_tables.h"
#include "base/stop_signals.h"
#include "dos/atomic_file.h"
#include "dos/handles.h"
#include "fs/drives.h"
#include "int21.h"
#include "kernel/environment.h"
#include "kernel/global_memory.h"
#include "kernel/instance_lock.h"
#include "kernel/machine_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace host {
namespace {

// Brings up the one machine of the process and takes it down again, with its state in a single
// MachineState behind Machine(). StartMachine clears the previous machine, then sets the code
// page, checks the host directories and mounts the drives; a failure in any of these returns false
// with its text in error. Only on mounted drives can it make the Windows directories, and memory,
// environment, image path and lock come last. The small queries at the end read what those steps
// left.
std::string DefaultMachineDir(std::string* error) {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG rules ask, and HOME decides:
    // HOME=/home/u gives /home/u/.local/share/quorvane/drive_c.
    if (data != nullptr && data[0] == '/') {
        return std::string(data) + "/quorvane/drive_c";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        *error = "no --machine directory given and neither XDG_DATA_HOME nor HOME is set";
        return {};
    }
    return std::string(home) + "/.local/share/quorvane/drive_c";
}

bool PrepareDirectory(const std::string& path, const char* what, std::string* error) {
    std::error_code code;
    // A directory that is already there is no error to create_directories, so first and later runs
    // take the same path.
    std::filesystem::create_directories(path, code);
    if (code || !std::filesystem::is_directory(path, code)) {
        *error = std::string("cannot create ") + what + " '" + path + "'" +
                 (code ? ": " + code.message() : std::string());
        return false;
    }
    return true;
}

} // namespace

const char WINDOWS_DIRECTORY[] = "C:\\WINDOWS";
const char SYSTEM_DIRECTORY[] = "C:\\WINDOWS\\SYSTEM";

// Made on the first call and never replaced, so a new field keeps its old value across machines
// unless the stop path resets it.
MachineState& Machine() {
    static MachineState machine;
    return machine;
}

bool StartMachine(const MachineOptions& options, std::string* error) {
    StopMachine();
    SetDiscardOnStop(dos::DiscardCreatedFiles);
    SetUndoOnStop(dos::PutBackReplacement);
    dos::SetFolderReachedHook(dos::RemoveLeftoversOnce);
    ResetHostMessages();
    if (!SetCodePage(options.codePage.empty() ? "CP932" : options.codePage, error)) {
        return false;
    }
    std::string machineDir = options.machineDir;
    if (machineDir.empty()) {
        machineDir = DefaultMachineDir(error);
        if (machineDir.empty()) {
            return false;
        }
    }
    if (!PrepareDirectory(machineDir, "machine directory", error)) {
        return false;
    }
    std::string workDir = options.workDir.empty() ? "." : options.workDir;
    std::error_code code;
    if (!std::filesystem::is_directory(workDir, code)) {
        bool tooLong = code == std::errc::filename_too_long;
        bool exists = std::filesystem::exists(workDir, code);
        *error = "work directory '" + workDir + "' " +
                 (tooLong  ? "cannot be used: the path is too long"
                  : exists ? "is not a directory"
                           : "does not exist");
        return false;
    }
    if (!dos::MountDrive('C', machineDir, false, error) ||
        !dos::MountDrive('D', workDir, false, error) || !dos::MountDrive('Z', "/", true, error)) {
        dos::ResetDrives();
        return false;
    }
    dos::SelectDrive('D');
    // Existing directories of another case are found by the usual matching and kept.
    Int21MakeDir(WINDOWS_DIRECTORY);
    Int21MakeDir(SYSTEM_DIRECTORY);
    Int21MakeDir(TEMP_DIRECTORY);

    ResetGlobalMemory(static_cast<uint64_t>(options.memoryKiB) * 1024);
    Machine().environment = BuildDosEnvironment(options.env);
    SetImagePath(options.imagePath);
    TakeInstanceLock(options.imagePath);
    // Every run reads the image's folder and starts in the drives' roots: killed runs'
    // temporaries there go, also when this run only lists, tests or writes nothing.
    std::string image = RealPath(options.imagePath);
    if (!image.empty()) {
        dos::RemoveLeftoversOnce(image.substr(0, std::max<size_t>(image.rfind('/'), 1)));
    }
    for (const dos::Drive& drive : dos::Drives()) {
        if (!drive.readOnly) {
            dos::RemoveLeftoversOnce(drive.hostRoot);
        }
    }
    ClearDosFailure(); // the set-up's own calls (folders that exist) are no cause of anything
    return true;
}

// Must also work with nothing set up, since the first StartMachine calls it too.
void StopMachine() {
    // Open files first, while the drives they were opened on are still known; then every table.
    dos::CloseAllHandles();
    ResetMachineTables();
    ReleaseInstanceLock();
    Machine().imagePath.clear();
    // Two NULs form an empty environment block, so a reader walking it finds its end at once.
    Machine().environment.assign(2, '\0');
}

void SetImagePath(const std::string& hostPath) {
    Machine().imagePath = hostPath;
}

bool AnotherInstanceRunning() {
    return Machine().anotherInstance;
}

bool ResolveDosPath(const char* dosPath, std::string* hostPath) {
    dos::ResolvedPath resolved;
    if (dosPath == nullptr || dos::Resolve(dosPath, &resolved) != 0) {
        return false;
    }
    *hostPath = resolved.hostPath;
    return true;
}

std::string MountedDrives() {
    std::string letters;
    for (const dos::Drive& drive : dos::Drives()) {
        letters += drive.letter;
    }
    return letters;
}

bool IsDriveReadOnly(char letter) {
    const dos::Drive* drive = dos::FindDrive(letter);
    return drive == nullptr || drive->readOnly; // a drive that is not there takes no writes
}

} // namespace host
