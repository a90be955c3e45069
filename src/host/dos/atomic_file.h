// Files the program creates are written under a hidden temporary name in their own host
// directory and renamed to their name when the handle closes, so that a crash or a kill leaves
// the old file whole or the new one whole, never a half file under the name.
//
// A temporary name is ".quorvane-<name>-<random>". Its writer holds an exclusive flock on it for
// as long as it is open, from before the name is visible to others on; a temporary file that
// nobody holds locked belongs to a run that is gone, and the next run writing into that
// directory removes it. Two runs never remove each other's live files.
#pragma once

#include <string>
#include <sys/types.h>

namespace host::dos {

// The prefix every temporary name starts with; listings leave such names out.
constexpr char TEMPORARY_PREFIX[] = ".quorvane-";

// True for a host name that is one of our temporary names.
bool IsTemporaryName(const std::string& hostName);

// Creates, opens for reading and writing and locks a new temporary file for finalPath in the
// same directory, with the permission bits mode (not subject to the umask). Leftovers of dead
// runs in that directory are removed first (once per directory and machine). Returns 0 and
// fills *fd and *tempPath, or an errno value.
int CreateTemporary(const std::string& finalPath, mode_t mode, int* fd, std::string* tempPath);

// Puts the temporary file in place under finalPath (a rename: a hard link or an open handle on
// the old file keeps the old contents). On failure the temporary file is removed and the errno
// value returned.
int CommitTemporary(const std::string& tempPath, const std::string& finalPath);

// Removes the temporary files of dead runs in the host directory: those no live process holds
// locked.
void RemoveLeftovers(const std::string& hostDir);
// The same, once per directory and machine: what every run that reaches the directory does,
// whether it writes there or only looks.
void RemoveLeftoversOnce(const std::string& hostDir);

// True when path (a link there not followed) still names the file open on fd: a file found by
// name and then locked may have been removed and replaced meanwhile.
bool NamesOpenFile(int fd, const std::string& path);

// Forgets which directories were cleaned (a fresh machine cleans them again).
void ForgetCleanedDirectories();

} // namespace host::dos
