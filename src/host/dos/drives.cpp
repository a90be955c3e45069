// The drive table and path resolution. A DOS path never leaves its drive: '..' stops at the
// root, and a symbolic link is followed only when it leads to a place inside the same drive.
#include "dos/drives.h"

#include "dos/code_page.h"
#include "dos/directory_listing.h"
#include "dos/dos_names.h"
#include "dos/handles.h"
#include "dos/machine_tables.h"
#include "int21.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace host::dos {
namespace {

// The vector owns the drives and callers get pointers into it. A later mount may move them and a
// reset destroys them, so such a pointer, also the one in a ResolvedPath, must not be kept across
// either. A current of 0 means that no drive is chosen.
struct DriveTable {
    std::vector<Drive> drives;
    char current = 0;
};

DriveTable& Table() {
    return MachineTable<DriveTable>();
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Compares text only, so both paths must be canonical. The '/' required after the root keeps
// "/srv/cd" out of "/srv/c"; a root of "/" already ends in its slash and needs its own case.
bool IsInside(const std::string& path, const std::string& root) {
    if (root == "/") {
        return !path.empty() && path[0] == '/';
    }
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// realpath allocates the result, hence the free. Empty when the path does not exist or a link in
// it leads nowhere.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// Splits at '\' and '/', stepping over double-byte characters whole (a trail byte may be 0x5C).
std::vector<std::string> SplitComponents(const std::string& path) {
    // Starting with one empty part, "\A\\B" splits into "", "A", "" and "B"; Resolve skips the
    // empty ones.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
            parts.back() += c;
            parts.back() += path[++i];
        } else if (c == '\\' || c == '/') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

} // namespace

void ResetDrives() {
    Table().drives.clear();
    Table().current = 0;
}

bool MountDrive(char letter, const std::string& hostDir, bool readOnly, std::string* error) {
    // Stored in canonical form because FollowInsideDrive and DosPathOfHostPath compare it with
    // other realpath results.
    std::string root = RealPath(hostDir);
    struct stat info {};
    if (root.empty() || stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *error =
            "cannot use '" + hostDir + "' as drive " + std::string(1, letter) + ": not a directory";
        return false;
    }
    Drive drive;
    drive.letter = FoldAscii(letter);
    drive.hostRoot = root;
    drive.readOnly = readOnly;
    Table().drives.push_back(std::move(drive));
    return true;
}

Drive* FindDrive(char letter) {
    for (Drive& drive : Table().drives) {
        if (drive.letter == FoldAscii(letter)) {
            return &drive;
        }
    }
    return nullptr;
}

Drive* CurrentDrive() {
    return FindDrive(Table().current);
}

// A letter that is not mounted leaves the current drive as it was.
bool SelectDrive(char letter) {
    if (FindDrive(letter) == nullptr) {
        return false;
    }
    Table().current = FoldAscii(letter);
    return true;
}

const std::vector<Drive>& Drives() {
    return Table().drives;
}

// Only the last component is tested for being a link; Resolve calls this at each link it meets, so
// those before it are already followed. A path that does not exist comes back unchanged, and the
// caller's next host call reports it.
std::string FollowInsideDrive(const std::string& hostPath, const Drive& drive) {
    struct stat info {};
    if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return hostPath;
    }
    std::string target = RealPath(hostPath);
    return !target.empty() && IsInside(target, drive.hostRoot) ? target : std::string();
}

std::string MatchEntry(const std::string& hostDir, const std::string& component) {
    std::string exact = AnsiToUtf8(component);
    struct stat info {};
    // The directory is listed only when the name as written is not there. lstat also accepts a
    // link that leads nowhere, which leaves the decision about it to the caller.
    if (lstat(Join(hostDir, exact).c_str(), &info) == 0) {
        return exact;
    }
    return MatchInList(ListEntries(hostDir), component);
}

uint16_t Resolve(const std::string& dosPath, ResolvedPath* out) {
    *out = ResolvedPath();
    std::string rest = dosPath;
    Drive* drive = nullptr;
    if (rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':') {
        drive = FindDrive(rest[0]);
        rest.erase(0, 2);
    } else {
        drive = CurrentDrive();
    }
    if (drive == nullptr) {
        return DOSERR_PATH_NOT_FOUND;
    }
    out->drive = drive;

    // The components, '.' and '..' applied lexically: '..' at the root stays at the root.
    std::vector<std::string> wanted;
    // "D:FILE" has no leading separator, so it starts from D's own current directory whichever
    // drive is current: with SUB there, wanted becomes SUB, FILE. This is a copy, so a '..' below
    // does not change the drive.
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        wanted = drive->currentDir;
    }
    for (std::string& part : SplitComponents(rest)) {
        if (part.empty() || part == ".") {
            continue;
        }
        // Applied before the host is looked at, so "NONE\..\FILE" resolves even when NONE does not
        // exist.
        if (part == "..") {
            if (!wanted.empty()) {
                wanted.pop_back();
            }
            continue;
        }
        wanted.push_back(std::move(part));
    }

    std::string current = drive->hostRoot;
    bool missing = false; // a component on the way does not exist: the rest is taken as written
    // Stays true when only the last component is missing. For "C:\NONE\FILE" the step for NONE
    // sets missing and the step for FILE then clears this, which is how DosErrorFromErrno tells a
    // missing file from a missing path.
    out->parentExists = true;
    for (size_t i = 0; i < wanted.size(); ++i) {
        const std::string& component = wanted[i];
        if (missing) {
            current = Join(current, AnsiToUtf8(component));
            out->components.push_back(component);
            out->parentExists = false;
            continue;
        }
        std::string name = MatchEntry(current, component);
        if (name.empty()) {
            name = AnsiToUtf8(component);
            out->components.push_back(component);
        } else {
            // The host's own spelling is reported, so a component given in another case or in its
            // 8.3 form appears here under its full name.
            out->components.push_back(Utf8ToAnsi(name));
        }
        std::string candidate = Join(current, name);
        struct stat info {};
        if (lstat(candidate.c_str(), &info) != 0) {
            missing = true;
            current = candidate;
            continue;
        }
        if (S_ISLNK(info.st_mode)) {
            // The walk goes on from the link's target, while components keeps the name of the
            // link; hostPath and the DOS path may therefore differ in more than their root. On
            // refusal hostPath stays empty.
            candidate = FollowInsideDrive(candidate, *drive);
            if (candidate.empty()) {
                return DOSERR_ACCESS_DENIED;
            }
        }
        current = candidate;
    }
    out->hostPath = current;
    return 0;
}

uint16_t ResolveExisting(const std::string& dosPath, ResolvedPath* out, struct stat* info) {
    if (uint16_t error = Resolve(dosPath, out)) {
        return error;
    }
    out->hostPath = OpenFilePathFor(out->hostPath); // a file being created has its name already
    if (lstat(out->hostPath.c_str(), info) != 0) {
        return DosErrorFromErrno(errno, *out);
    }
    return 0;
}

// path.drive must be set. Without components the result is the root, such as "C:\".
std::string DosFullPath(const ResolvedPath& path) {
    std::string text = std::string(1, path.drive->letter) + ":\\";
    for (size_t i = 0; i < path.components.size(); ++i) {
        if (i > 0) {
            text += '\\';
        }
        text += path.components[i];
    }
    return text;
}

uint16_t DosErrorFromErrno(int error, const ResolvedPath& path) {
    switch (error) {
    case ENOENT:
        return path.parentExists ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    // A file used as a directory, as in "C:\FILE.TXT\X", ends here although parentExists is still
    // true for it.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return DOSERR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return DOSERR_DISK_FULL;
    default:
        return DOSERR_ACCESS_DENIED;
    }
}

std::string DosPathOfHostPath(const std::string& hostPath) {
    std::string real = RealPath(hostPath);
    if (real.empty()) {
        return {};
    }
    // The first drive in this order that holds the path wins, even when a later one has a deeper
    // root around it.
    std::vector<const Drive*> order;
    for (char letter : {'D', 'C'}) {
        if (const Drive* drive = FindDrive(letter)) {
            order.push_back(drive);
        }
    }
    for (const Drive& drive : Drives()) {
        if (drive.letter != 'C' && drive.letter != 'D') {
            order.push_back(&drive);
        }
    }
    for (const Drive* drive : order) {
        if (!IsInside(real, drive->hostRoot)) {
            continue;
        }
        // With the root "/srv/d", "/srv/d/A/b" leaves "/A/b", and the slash is removed next. The
        // root "/" is itself the slash, so one character is skipped.
        std::string relative = real.substr(drive->hostRoot == "/" ? 1 : drive->hostRoot.size());
        if (!relative.empty() && relative[0] == '/') {
            relative.erase(0, 1);
        }
        // Host paths are UTF-8 and split at '/' only.
        std::string dos = std::string(1, drive->letter) + ":\\";
        size_t start = 0;
        while (start < relative.size()) {
            size_t end = relative.find('/', start);
            if (end == std::string::npos) {
                end = relative.size();
            }
            if (end > start) {
                if (dos.back() != '\\') {
                    dos += '\\';
                }
                dos += Utf8ToAnsi(relative.substr(start, end - start));
            }
            start = end + 1;
        }
        return dos;
    }
    return {};
}

// umask can only be read by setting it, so it is set to 0 and put back at once. This happens on
// the first call only, and a later change of the umask is not seen. An umask of 022 gives 0755;
// Create masks 0666 with that and gets 0644.
mode_t CreationMask() {
    static const mode_t mask = [] {
        mode_t old = umask(0);
        umask(old);
        return static_cast<mode_t>(0777 & ~old);
    }();
    return mask;
}

} // namespace host::dos
