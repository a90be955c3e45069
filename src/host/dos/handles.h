// DOS file handles: small integers mapped to host descriptors.
#pragma once

#include "dos/atomic_file.h"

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
    std::string hostPath;  // where calls by name reach the file (while created: its hidden
                           // name, or the descriptor's own link for an unnamed file)
    std::string finalPath; // a created file: the name it takes when the handle closes
    CreatedFile created;   // a created file: its folder and how it takes the name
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
    uint16_t attributes = 0; // a created file: the attributes it was created with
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
// A handle whose writes are discarded and whose reads give the end of the file, without a host
// descriptor (a driver that only checks the data, such as batch mode's test, writes into it).
uint16_t AddDiscardingHandle(uint16_t* handle);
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
// Closes the handles of files being created and drops them: none of them takes its name (the
// run is ending before they were complete).
void DiscardCreatedFiles();
// What the last close of a created file did, for a driver that reports each file by the host
// path it took (batch mode) instead of resolving its name again.
struct LastCommit {
    std::string hostPath;   // the name the file was to take
    int error = 0;          // errno of a failed commit, 0 when it took its name or was kept out
    bool nameTaken = false; // another writer made the name meanwhile: its file stays, ours went
    bool taken = true;      // handed out by TakeCommitFor already
};
const LastCommit& LastCommittedFile();
// Hands out the last commit once, when it was of the file dosPath names (its last component
// compared ignoring ASCII case); false when there was none since the last one handed out, or it
// was of another file. The caller then finds the host path by resolving dosPath.
bool TakeCommitFor(const char* dosPath, LastCommit* commit);
// True when a file of this run was to take hostPath and found it made by another writer.
bool NameTakenByAnother(const std::string& hostPath);
// Called by the close: remembers the commit, and notes a name another writer took.
void NoteCommit(const std::string& hostPath, int error, CommitResult result);
// Closes every descriptor still open, without applying stamps (the machine is going away); files
// being created are discarded.
void CloseAllHandles();

} // namespace host::dos
