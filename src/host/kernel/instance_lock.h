// The one-copy rule: a run holds an exclusive lock on a lock file of its own, named after the
// image's real path and inode, under $XDG_RUNTIME_DIR/quorvane/ (else quorvane-UID/ in $TMPDIR
// or the system's temporary directory). The image itself is never locked, so whoever can read
// it cannot stop runs of it. The holder writes its process id into the file for the copy that
// finds it.
#pragma once

#include <string>

namespace host {

// Takes the lock for the image, or records that another live process holds it (and its id).
// Without a place for lock files the run goes on as the only copy.
void TakeInstanceLock(const std::string& imagePath);
void ReleaseInstanceLock();

} // namespace host
