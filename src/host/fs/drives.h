// The machine's drives and how a DOS path becomes a host path on one of them.
#pragma once

#include "fs/held_directory.h"

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace host::dos {

struct Drive {
    char letter = 0;
    std::string hostRoot; // canonical host directory, no '/' at the end except for "/"
    bool readOnly = false;
    std::vector<std::string> currentDir; // components (DOS names) below the root
    struct stat rootInfo {};             // the root's stat at mount (its type and identity)
    Folder root; // the root opened at mount: every write walks from it, never from a path
};

// Unmounts everything and closes nothing else; the current drive is unset until one is chosen.
void ResetDrives();
// Mounts a host directory (which must exist) as the drive; false with an error otherwise.
bool MountDrive(char letter, const std::string& hostDir, bool readOnly, std::string* error);
// The mounted drive of that letter (either case), or null.
Drive* FindDrive(char letter);
Drive* CurrentDrive();
bool SelectDrive(char letter);
const std::vector<Drive>& Drives();

// A DOS path resolved on its drive.
struct ResolvedPath {
    Drive* drive = nullptr;
    std::string hostPath;                // where the path lands on the host
    std::vector<std::string> components; // the DOS components below the root, as matched (ANSI)
    std::vector<std::string> hostNames;  // the same components as host names (UTF-8)
    size_t existing = 0;                 // how many leading components exist on the host
    bool parentExists = false;           // the directory that would hold the last component exists
    bool exists = false;                 // the path names an existing entry; info is its lstat
    struct stat info {};
    int lookupErrno = 0;   // why it does not exist (ENOENT, ENOTDIR, ...)
    bool device = false;   // the last component is a DOS device name (NUL, CON.TXT)
    bool creating = false; // names a file still being created: hostPath is where it is now
};

// Resolves drive, current directory, '.', '..' and the components as the machine matches them.
// Returns 0; DOSERR_INVALID_DRIVE when the path starts with "X:" and X is no letter or names no
// mounted drive; DOSERR_PATH_NOT_FOUND for a name DOS cannot hold (a ':' in it, or nothing but
// dots), which is what DOS answered for an invalid name; DOSERR_ACCESS_DENIED when a symbolic
// link on the way leads outside the drive (or nowhere). Trailing dots of a component are dropped.
uint16_t Resolve(const std::string& dosPath, ResolvedPath* out);

// The DOS names of the resolved components: each existing entry's short name (its own name in
// upper case, or its alias), the rest as written.
std::vector<std::string> DosNames(const ResolvedPath& path);

// The entry itself, or where it leads when it is a symbolic link; empty when the link leads
// off the drive or nowhere.
std::string FollowInsideDrive(const std::string& hostPath, const Drive& drive);

// A new entry the host has just made (a folder, or a created file taking its name): its folder's
// cache takes it, and when DOS knows it by an alias the host messages say so.
void NoteNewHostEntry(const std::string& hostPath, bool isDirectory);

// "D:\DIR\FILE": the drive letter and the DOS names of a resolved path's components.
std::string DosFullPath(const ResolvedPath& path);

// The DOS error for an errno of a call on the resolved path.
uint16_t DosErrorFromErrno(int error, const ResolvedPath& path);

// The DOS path ("D:\DIR\FILE", made of DOS names) of a host path that lies on one of the
// drives, tried in the order D:, C:, then the others; empty when none holds it.
std::string DosPathOfHostPath(const std::string& hostPath);

// Called with each folder on a writable drive that a walk newly reaches, the one a member's
// path ends in (the machine removes killed runs' temporaries there); none by default.
void SetFolderReachedHook(void (*hook)(const std::string& hostDir));

// The permission bits new files and directories get (the host's umask applied).
mode_t CreationMask();

} // namespace host::dos
