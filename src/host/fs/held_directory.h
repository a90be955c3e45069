// A descriptor held on the host folder the machine last wrote into, opened by walking from its
// drive's root one component at a time without following a link (openat2 beneath the root where
// the kernel has it): a folder swapped for a link to somewhere else, before or during the run,
// is refused rather than followed. Every write (create, link, rename, delete, mkdir, attributes)
// is made relative to such a descriptor, and no folder is ever reopened by its path string.
// One folder is held at a time; a file being written keeps its own folder's descriptor alive.
//
// A held descriptor stays on its directory when the path is given to another one from outside
// (a folder renamed away and made anew). So it is used only while a stat of the path has shown
// the same directory within the last few milliseconds (the host's own changes take one each);
// after a pause the path is looked at again first, and the walk is made again when it shows
// another directory.
#pragma once

#include <memory>
#include <string>
#include <sys/stat.h>

namespace host::dos {

// An open folder descriptor (O_PATH), closed when the last user lets it go.
class FolderDescriptor {
  public:
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;
    ~FolderDescriptor();
    int Fd() const { return fd_; }

  private:
    int fd_;
};

using Folder = std::shared_ptr<const FolderDescriptor>;

// hostDir (an absolute path without links, on a mounted drive) walked from its drive's root;
// null with errno set when a component is missing, not a folder, or a link.
Folder WalkToFolder(const std::string& hostDir);
// The held folder when it is hostDir and fresh or the path still shows it, else hostDir walked
// anew (and held); null with errno set when the walk fails.
Folder HoldFolder(const std::string& hostDir);
// HoldFolder's descriptor, -1 when the walk fails.
int HoldDirectory(const std::string& hostDir);
// The held descriptor when hostDir is the held folder, it is fresh and info (a stat of hostDir
// the caller has) shows the same directory; -1 otherwise.
int HeldDirectoryFor(const std::string& hostDir, const struct stat& info);
// The held descriptor when hostDir is the held folder and it is fresh; -1 otherwise. A stat of
// it stands for a stat of the path then.
int FreshHeldDirectory(const std::string& hostDir);
// A fresh stat of hostDir: the same directory as the held one keeps it fresh; another one
// (replaced from outside) lets it go.
void CheckHeldDirectory(const std::string& hostDir, const struct stat& info);
// The host removed or renamed the entry at hostPath: a held folder at or below it is let go.
void ReleaseHeldDirectoryAt(const std::string& hostPath);
// Lets the held folder go (the machine stops, or a call through it found the folder gone).
void ReleaseHeldDirectory();

} // namespace host::dos
