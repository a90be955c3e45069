// A descriptor held on the host folder the machine last wrote into. Extracting a member makes
// several calls on names in one folder (the probe for the name, the temporary file's create,
// its rename); made relative to the held folder, each walks one component instead of the whole
// host path. One folder is held at a time: the next one replaces it, so a run never holds more
// than one descriptor however many folders it writes.
//
// A held descriptor stays on its directory when the path is given to another one from outside
// (a folder renamed away and made anew). So it is used only while a stat of the path has shown
// the same directory within the last few milliseconds (the host's own changes take one each);
// after a pause the path is looked at again first, and a folder removed from outside sends the
// call back to the path at once.
#pragma once

#include <string>
#include <sys/stat.h>

namespace host::dos {

// A descriptor on hostDir for *at calls: the held one when it is fresh or the path still shows
// it, else hostDir opened anew; -1 when it cannot be opened (the caller then uses the path).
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
