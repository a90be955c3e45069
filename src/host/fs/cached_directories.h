// The machine's caches of the host directories it has looked into, each valid against the
// directory's modification time and kept current by the host's own creates, deletes and
// renames; and the DOS name of any host entry, read through them.
#pragma once

#include "fs/directory_cache.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/stat.h>

namespace host::dos {

// How a caller uses a directory's cache: a listing must show every entry, so within the host
// clock's timestamp tick after the directory last changed it is read again; a lookup trusts
// the cache then when the last change was the host's own.
enum class CacheUse { Lookup, Listing };

// The cache of a host directory, valid against the directory's modification time (the full
// timespec, and its inode): listed on first use and again after a change from outside. dirInfo
// is the directory's stat when the caller has one (else it is taken). Null when the path is no
// readable directory.
DirectoryCache* CachedDirectory(const std::string& hostDir, const struct stat* dirInfo,
                                CacheUse use);
// True when the directory's cache is current for dirInfo (listed, and no change from outside
// since, as a lookup trusts it) and holds no entry that the DOS component names: then the name
// is not there without asking the host. False when the cache cannot tell (not listed, stale, or
// due to be read again).
bool KnownAbsent(const std::string& hostDir, const struct stat& dirInfo,
                 const std::string& component);
// True for a host name that is its own DOS name wherever it is: an upper-case 8.3 name in ASCII.
bool IsOwnDosName(const std::string& hostName);
// The DOS name of an existing entry of a host directory (listing the directory when needed).
std::string DosNameIn(const std::string& hostDir, const std::string& hostName);

// The host's own changes, applied to the cache of the directory that holds the path (nothing
// when that directory is not cached). Call them once the name exists (or is gone) on the host.
// NoteEntryAdded and NoteDirectoryMade return the new entry's DOS name (empty when the folder
// is not cached); *existed tells whether the folder's cache held the name before.
std::string NoteEntryAdded(const std::string& hostPath, bool* existed = nullptr);
void NoteEntryRemoved(const std::string& hostPath);
void NoteEntryRenamed(const std::string& fromHostPath, const std::string& toHostPath);
// A directory the host made: added to its parent and known to be empty without listing it.
std::string NoteDirectoryMade(const std::string& hostPath);
// Counts the host's own changes and forgotten caches: a lookup result taken at one count is
// still what a lookup would find while the count stays the same (changes from outside aside).
uint64_t HostChangeCount();
// Counts the host's changes that may remove or replace a folder (and forgotten caches): a
// folder found at one count is still there while it stays the same. Files made do not count.
uint64_t FolderChangeCount();
// The stamp the host recorded for a cached folder after its own change there, when that came
// after the change count `since`; false otherwise.
bool OwnRestampSince(const std::string& hostDir, uint64_t since, struct timespec* mtime);
// How many host directories the machine holds a cache of.
size_t CachedDirectoryCount();
// Forgets one directory's cache (an entry it holds is gone from the host).
void ForgetDirectoryCache(const std::string& hostDir);
// Forgets every cached directory (the machine stops, or a test changes the host behind it).
void ForgetDirectoryCaches();

} // namespace host::dos
