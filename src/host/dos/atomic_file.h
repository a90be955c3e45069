// How files the program creates reach their names, so that a crash or a kill leaves the old file
// whole or the new one whole, never a half file under the name, and a failed member never costs
// the old file. Every call is relative to the folder's descriptor (held_directory.h).
//
// A new name is written as an unnamed file in its folder (O_TMPFILE) and linked in when the
// handle closes, failing rather than replacing when the name appeared meanwhile; a kill leaves
// nothing. A replacement is linked under a hidden name and exchanged with the old file
// (RENAME_EXCHANGE); the old file then waits under the hidden name until the program's next call
// shows the new one stays, and is put back when that call deletes the new one.
//
// Where the folder's file system lacks unnamed files, a file is written under a hidden name and
// renamed on close. Hidden names are ".quorvane-<name>-<run><random>": <run> names the run's
// liveness lock, which it holds as long as it lives; a hidden file of a run whose lock nobody
// holds is a leftover, and the next run writing into that folder removes it.
#pragma once

#include "fs/held_directory.h"

#include <string>
#include <sys/types.h>

namespace host::dos {

// The prefix every hidden name starts with; listings leave such names out.
constexpr char TEMPORARY_PREFIX[] = ".quorvane-";

// True for a host name that is one of our hidden names.
bool IsTemporaryName(const std::string& hostName);

// A file being created: where it goes and how it gets there.
struct CreatedFile {
    Folder folder;
    std::string path;       // the host path it takes
    std::string name;       // its last component
    std::string hiddenName; // its name while written, empty for an unnamed file
    bool replacing = false; // a file of that name existed when it was created
};

// How a closed file met its name.
enum class CommitResult { Written, NameTaken };

// Creates, opens for reading and writing a new file for finalPath (an absolute host path on a
// mounted drive), with the permission bits mode (not subject to the umask). Leftovers of dead
// runs in that folder are removed first (once per folder and machine). Returns 0 and fills *fd,
// *file and *hostPath (where calls by name reach it while open), or an errno value.
int CreateFileFor(const std::string& finalPath, bool replacing, mode_t mode, int* fd,
                  CreatedFile* file, std::string* hostPath);
// Gives the complete file on fd its name. A new name that appeared meanwhile is left as it is
// (NameTaken, the file dropped); a replaced file's old one waits for the program's next call.
// On failure the file is dropped and the errno value returned.
int CommitFile(int fd, const CreatedFile& file, CommitResult* result);
// Drops a file that never takes its name (a hidden one loses it).
void DropFile(const CreatedFile& file);

// The program's next call after a replacement. One that deletes the file just committed at
// hostPath (or sets its attributes first, as a delete of a read-only file does) keeps the old
// file waiting, and a delete puts it back: true when it did, the call then done. Any other call
// (hostPath empty for a call by handle) lets the old file go.
bool PutBackOnDelete(const std::string& hostPath);
// Setting attributes on hostPath after a close: true when the call is to do nothing (the name
// holds another writer's file, which the program's clean-up must not touch).
bool SkipsAttributes(const std::string& hostPath);
void SettleReplacement();
// A call that only looks at hostPath keeps the old file waiting; one on any other name does not.
void SettleUnlessAt(const std::string& hostPath);
// A stop signal before the program's next call: the old file is put back.
void PutBackReplacement();

// Moves the file just closed at hostPath to keptPath in the same folder (the broken output of a
// failed member, kept for salvage) and gives the name back to the old file it replaced, which
// the program's clean-up that follows then leaves alone. Returns 0 or an errno value.
int KeepBrokenFile(const std::string& hostPath, const std::string& keptPath);

// Removes the hidden files of dead runs in the folder.
void RemoveLeftovers(const Folder& folder);
// Removes the hidden files of dead runs in the host directory, once per directory and machine:
// what every run that reaches the directory does, whether it writes there or only looks.
void RemoveLeftoversOnce(const std::string& hostDir);

// True when path (a link there not followed) still names the file open on fd: a file found by
// name and then locked may have been removed and replaced meanwhile.
bool NamesOpenFile(int fd, const std::string& path);

// Forgets which directories were cleaned and how each takes files (a fresh machine looks again).
void ForgetCleanedDirectories();

} // namespace host::dos
