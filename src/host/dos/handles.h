// DOS file handles: small integers mapped to host descriptors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host::dos {

// Handles 0-4 belong to the standard devices on DOS, so files get 5 and up.
constexpr uint16_t FIRST_FILE_HANDLE = 5;
constexpr uint16_t MAX_OPEN_FILES = 20;

struct OpenHandle {
    int fd = -1;
    std::string hostPath;  // where the file is now (a temporary name while being created)
    std::string finalPath; // a created file: the name it takes when the handle closes
    // What the handle names, for the host's messages about failures of calls on it, taken from
    // the open's own lookup: the path as the program passed it, as DOS writes it, and the host
    // path that names (also for a device, which has no host file).
    std::string passedPath;
    std::string dosPath;
    std::string namedPath;
    bool canRead = false;
    bool canWrite = false;
    bool readOnlyDrive = false;
    bool deniesWrite = false;  // opened with deny-write or deny-all sharing
    bool device = false;       // a DOS device (NUL, CON, ...) on the host's null device
    bool stampPending = false; // a DOS stamp waits to be applied when the handle closes
    uint16_t date = 0;
    uint16_t time = 0;
    // A handle that only reads is read ahead in large blocks: the first readLength bytes of
    // readAhead are the file's bytes from readStart on, the descriptor stands at their end, and
    // readPos is the DOS position. The block is allocated at the first read and never cleared
    // (a handle is copied only into its slot, before it reads).
    bool buffered = false;
    std::shared_ptr<uint8_t[]> readAhead;
    size_t readLength = 0;
    size_t readPos = 0;
    off_t readStart = 0;
};

// Takes over the descriptor; DOSERR_TOO_MANY_OPEN_FILES (descriptor closed) when all are in use.
uint16_t AddHandle(OpenHandle open, uint16_t* handle);
OpenHandle* FindHandle(uint16_t handle);
// Forgets the handle (the caller has closed its descriptor).
void RemoveHandle(uint16_t handle);
// True when an open handle on the same file (the same host inode) denies others the right to
// write it: then no create or open for writing may touch it, as under DOS file sharing.
bool WriteDeniedByAnOpenHandle(const std::string& hostPath);
// The host path under which a file being created lives while its handle is open: its temporary
// file when hostPath is the name it will take (the last component compared ignoring ASCII
// case, as DOS compares names), else hostPath itself. So every call by name sees the new file.
std::string OpenFilePathFor(const std::string& hostPath);
// The handle that is creating the file now at tempPath, or null.
OpenHandle* CreatingHandleAt(const std::string& tempPath);
// Closes the handles of files being created and removes their temporary files: none of them
// takes its name (the run is ending before they were complete).
void DiscardCreatedFiles();
// Closes every descriptor still open, without applying stamps (the machine is going away); files
// being created are discarded.
void CloseAllHandles();

} // namespace host::dos
