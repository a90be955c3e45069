// The machine's drives and how a DOS path becomes a host path on one of them.
#pragma once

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
    std::vector<std::string> currentDir; // components (ANSI) below the root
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
    bool parentExists = false;           // the directory that would hold the last component exists
};

// Resolves drive, current directory, '.', '..' and the components as the machine matches them.
// Returns 0, DOSERR_PATH_NOT_FOUND for a drive that is not mounted, or DOSERR_ACCESS_DENIED when
// a symbolic link on the way leads outside the drive (or nowhere).
uint16_t Resolve(const std::string& dosPath, ResolvedPath* out);

// Resolve for a path that must name an existing entry; *info receives its lstat.
uint16_t ResolveExisting(const std::string& dosPath, ResolvedPath* out, struct stat* info);

// The entry itself, or where it leads when it is a symbolic link; empty when the link leads
// off the drive or nowhere.
std::string FollowInsideDrive(const std::string& hostPath, const Drive& drive);

// The host entry a component names inside a host directory: exactly, else ignoring ASCII case,
// else the one entry whose 8.3 form it is. Empty when none matches.
std::string MatchEntry(const std::string& hostDir, const std::string& component);

// "D:\DIR\FILE": the drive letter and the matched components of a resolved path.
std::string DosFullPath(const ResolvedPath& path);

// The DOS error for an errno of a call on the resolved path.
uint16_t DosErrorFromErrno(int error, const ResolvedPath& path);

// The DOS path ("D:\DIR\FILE") of a host path that lies on one of the drives, tried in the order
// D:, C:, then the others; empty when none holds it.
std::string DosPathOfHostPath(const std::string& hostPath);

// The permission bits new files and directories get (the host's umask applied).
mode_t CreationMask();

} // namespace host::dos
