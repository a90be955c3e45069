// The drive table and path resolution. A DOS path never leaves its drive: '..' stops at the
// root, and a symbolic link is followed only when it leads to a place inside the same drive.
#include "fs/drives.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/host_paths.h"
#include "base/machine_tables.h"
#include "fs/cached_directories.h"
#include "fs/dos_names.h"
#include "fs/freshness.h"
#include "fs/held_directory.h"
#include "int21.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace host::dos {
namespace {

struct DriveTable {
    std::vector<Drive> drives;
    char current = 0;
};

DriveTable& Table() {
    return MachineTable<DriveTable>();
}

std::string Join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Splits at '\' and '/', stepping over double-byte characters whole (a trail byte may be 0x5C).
std::vector<std::string> SplitComponents(std::string_view path) {
    std::vector<std::string> parts;
    parts.reserve(8);
    parts.emplace_back();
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
    DescribePendingFailure();
    ForgetDirectoryCaches();
    Table().drives.clear();
    Table().current = 0;
}

bool MountDrive(char letter, const std::string& hostDir, bool readOnly, std::string* error) {
    DescribePendingFailure();
    std::string root = RealPath(hostDir);
    int cause = root.empty() ? errno : 0;
    struct stat info {};
    if (cause == 0 && stat(root.c_str(), &info) != 0) {
        cause = errno;
    }
    if (cause != 0 || !S_ISDIR(info.st_mode)) {
        // A current folder beyond the host's path limit has no path the host can give.
        bool tooLong = cause == ENAMETOOLONG || cause == ERANGE;
        *error = "cannot use '" + hostDir + "' as drive " + std::string(1, letter) + ": " +
                 (tooLong ? "the path is too long" : "not a directory");
        return false;
    }
    int rootFd = open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        *error = "cannot use '" + hostDir + "' as drive " + std::string(1, letter) + ": " +
                 std::strerror(errno);
        return false;
    }
    Drive drive;
    drive.root = std::make_shared<const FolderDescriptor>(rootFd);
    drive.letter = FoldAscii(letter);
    drive.hostRoot = root;
    drive.readOnly = readOnly;
    drive.rootInfo = info;
    // Drives mounted while the machine runs (the image's own folder) must not move the others:
    // lookups and their memos point into the table.
    Table().drives.reserve(26);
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

std::string FollowInsideDrive(const std::string& hostPath, const Drive& drive) {
    struct stat info {};
    if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        return hostPath;
    }
    std::string target = RealPath(hostPath);
    return !target.empty() && IsAtOrBelow(target, drive.hostRoot) ? target : std::string();
}

namespace {

// A component DOS could not hold: a ':' outside a double-byte character.
bool HasColon(const std::string& part) {
    for (size_t i = 0; i < part.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(part[i])) && i + 1 < part.size()) {
            ++i;
        } else if (part[i] == ':') {
            return true;
        }
    }
    return false;
}

// "NAME." is "NAME": DOS drops the dots that end a component.
void DropTrailingDots(std::string* part) {
    while (!part->empty() && part->back() == '.') {
        part->pop_back();
    }
}

// The entry a missing component names in a directory by case or DOS name, through the
// directory's cache; empty when none. dirInfo is the directory's lstat when known.
std::string MatchInDirectory(const std::string& hostDir, const struct stat* dirInfo,
                             const std::string& component) {
    DirectoryCache* cache = CachedDirectory(hostDir, dirInfo, CacheUse::Lookup);
    return cache != nullptr ? cache->Find(component) : std::string();
}

// The program asks for a new name's attributes and then creates it (and the host's messages look
// at the name when the first fails). A lookup of the same missing name, made at once with
// nothing changed by the host in between, takes the first one's result instead of asking the
// host again.
struct LastMiss {
    bool valid = false;
    std::string dosPath;
    char drive = 0; // the current drive then, which a path without a drive letter means
    std::vector<std::string> currentDir;
    uint64_t changeCount = 0; // the host's change count then (a reset of the drives counts)
    long long at = 0;
    ResolvedPath result;
};

LastMiss& TheLastMiss() {
    return MachineTable<LastMiss>();
}

bool TakeLastMiss(const std::string& dosPath, ResolvedPath* out) {
    LastMiss& last = TheLastMiss();
    if (!last.valid || last.dosPath != dosPath) {
        return false;
    }
    // The change count first: while it holds, the drive table is the one the result points into.
    if (HostChangeCount() != last.changeCount || MonotonicNs() - last.at > FRESH_NS) {
        last.valid = false;
        return false;
    }
    const Drive* current = CurrentDrive();
    if (current == nullptr || current->letter != last.drive ||
        last.result.drive->currentDir != last.currentDir) {
        return false;
    }
    *out = last.result;
    return true;
}

void KeepLastMiss(const std::string& dosPath, const ResolvedPath& result) {
    LastMiss& last = TheLastMiss();
    last.valid = !result.exists && result.parentExists && result.lookupErrno == ENOENT &&
                 !result.device && CurrentDrive() != nullptr;
    if (!last.valid) {
        return;
    }
    last.dosPath = dosPath;
    last.drive = CurrentDrive()->letter;
    last.currentDir = result.drive->currentDir;
    last.changeCount = HostChangeCount();
    last.at = MonotonicNs();
    last.result = result;
}

// The folder a walk last reached: the program makes a member's folders and then looks at the
// member, walking the same folders again at once; while the host has changed nothing since,
// that walk starts there.
struct LastFolder {
    bool valid = false;
    const Drive* drive = nullptr;
    std::vector<std::string> wanted; // the components that led there
    std::string hostPath;
    struct stat info {};
    std::vector<std::string> components;
    std::vector<std::string> hostNames;
    uint64_t changeCount = 0;
    uint64_t folderChangeCount = 0;
    long long at = 0;
};

void (*folderReached)(const std::string& hostDir) = nullptr;

LastFolder& TheLastFolder() {
    return MachineTable<LastFolder>();
}

// The number of leading components the last folder saves the walk of these, and the walk's
// state after them; 0 when it does not apply.
size_t StartFromLastFolder(const Drive* drive, const std::vector<std::string>& wanted,
                           ResolvedPath* out, std::string* current, struct stat* currentInfo) {
    LastFolder& last = TheLastFolder();
    if (!last.valid || last.drive != drive || last.folderChangeCount != FolderChangeCount() ||
        last.wanted.size() > wanted.size() || MonotonicNs() - last.at > FRESH_NS ||
        !std::equal(last.wanted.begin(), last.wanted.end(), wanted.begin())) {
        return 0;
    }
    // Files the host made since leave the folder where it is; when one was made in it, the stamp
    // the host took afterwards is the folder's stamp now.
    struct timespec restamped {};
    if (last.changeCount != HostChangeCount() &&
        OwnRestampSince(last.hostPath, last.changeCount, &restamped)) {
        last.info.st_mtim = restamped;
        last.changeCount = HostChangeCount();
    }
    *current = last.hostPath;
    *currentInfo = last.info;
    out->components = last.components;
    out->hostNames = last.hostNames;
    out->existing = last.wanted.size();
    return last.wanted.size();
}

void KeepLastFolder(const Drive* drive, const std::vector<std::string>& wanted, size_t depth,
                    std::string_view hostPath, const struct stat& info, const ResolvedPath& out) {
    LastFolder& last = TheLastFolder();
    if (depth == 0) {
        // The drive root (the program tries "D:" before each member's folders) walks nothing:
        // the folder reached before is still the one to start from.
        return;
    }
    bool wasValid = last.valid;
    last.valid = S_ISDIR(info.st_mode);
    if (!last.valid) {
        return;
    }
    auto prefix = [depth](const std::vector<std::string>& kept,
                          const std::vector<std::string>& now) {
        return kept.size() == depth && std::equal(kept.begin(), kept.end(), now.begin());
    };
    if (wasValid && last.drive == drive && last.hostPath == hostPath &&
        prefix(last.wanted, wanted) && prefix(last.components, out.components) &&
        prefix(last.hostNames, out.hostNames)) {
        // The same folder as before (every member of a folder comes here): only its stamp and
        // the counts are new.
        last.info = info;
        last.changeCount = HostChangeCount();
        last.folderChangeCount = FolderChangeCount();
        last.at = MonotonicNs();
        return;
    }
    last.drive = drive;
    last.wanted.assign(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(depth));
    last.hostPath.assign(hostPath);
    // A folder a member's path reaches: killed runs' temporaries there go, also when this run
    // writes nothing into it.
    if (!drive->readOnly && folderReached != nullptr) {
        folderReached(last.hostPath);
    }
    last.info = info;
    last.components.assign(out.components.begin(),
                           out.components.begin() + static_cast<std::ptrdiff_t>(depth));
    last.hostNames.assign(out.hostNames.begin(),
                          out.hostNames.begin() + static_cast<std::ptrdiff_t>(depth));
    last.changeCount = HostChangeCount();
    last.folderChangeCount = FolderChangeCount();
    last.at = MonotonicNs();
}

uint16_t ResolveOnHost(const std::string& dosPath, ResolvedPath* out);

} // namespace

uint16_t Resolve(const std::string& dosPath, ResolvedPath* out) {
    if (TakeLastMiss(dosPath, out)) {
        return 0;
    }
    uint16_t error = ResolveOnHost(dosPath, out);
    if (error == 0) {
        KeepLastMiss(dosPath, *out);
    } else {
        TheLastMiss().valid = false;
    }
    return error;
}

namespace {

// The drive a DOS path names and its components below the drive's root, with the current
// directory, '.', '..' and trailing dots applied lexically ('..' at the root stays there).
uint16_t ParseDosPath(const std::string& dosPath, Drive** drive, std::vector<std::string>* wanted) {
    std::string_view rest = dosPath;
    if (rest.size() >= 2 && rest[1] == ':') {
        if (!IsAsciiLetter(rest[0])) {
            return DOSERR_INVALID_DRIVE;
        }
        *drive = FindDrive(rest[0]);
        rest.remove_prefix(2);
    } else {
        *drive = CurrentDrive();
    }
    if (*drive == nullptr) {
        return DOSERR_INVALID_DRIVE;
    }
    wanted->reserve((*drive)->currentDir.size() + 4);
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
        *wanted = (*drive)->currentDir;
    }
    for (std::string& part : SplitComponents(rest)) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!wanted->empty()) {
                wanted->pop_back();
            }
            continue;
        }
        DropTrailingDots(&part);
        if (part.empty() || HasColon(part)) {
            return DOSERR_PATH_NOT_FOUND;
        }
        wanted->push_back(std::move(part));
    }
    return 0;
}

// Finds one component in the folder the walk stands in: not at all when the folder's current
// cache holds no entry for it, else as written first (one lstat, which a walk needs anyway), then
// by another case or a DOS name through the folder's cache. On success
// *name is the host name and *info its lstat; else *error says why it is not there.
bool FindComponent(const std::string& current, const struct stat* currentInfo,
                   const std::string& component, std::string* name, struct stat* info, int* error) {
    // A name the folder's current cache does not hold is not there: a new file's name costs no
    // host call (its link fails rather than replaces if another writer made it meanwhile).
    if (currentInfo != nullptr && KnownAbsent(current, *currentInfo, component)) {
        *error = ENOENT;
        return false;
    }
    int heldFd = currentInfo != nullptr ? HeldDirectoryFor(current, *currentInfo) : -1;
    bool found = (heldFd >= 0 ? fstatat(heldFd, name->c_str(), info, AT_SYMLINK_NOFOLLOW)
                              : lstat(Join(current, *name).c_str(), info)) == 0;
    *error = found ? 0 : errno;
    if (found || *error != ENOENT) {
        return found;
    }
    std::string matched = MatchInDirectory(current, currentInfo, component);
    if (!matched.empty() && lstat(Join(current, matched).c_str(), info) != 0) {
        // Removed from outside since the cache was stamped: ask a fresh listing.
        ForgetDirectoryCache(current);
        matched = MatchInDirectory(current, nullptr, component);
        if (!matched.empty() && lstat(Join(current, matched).c_str(), info) != 0) {
            matched.clear();
        }
    }
    if (matched.empty()) {
        return false;
    }
    *name = std::move(matched);
    *error = 0;
    return true;
}

uint16_t ResolveOnHost(const std::string& dosPath, ResolvedPath* out) {
    *out = ResolvedPath();
    Drive* drive = nullptr;
    std::vector<std::string> wanted;
    if (uint16_t error = ParseDosPath(dosPath, &drive, &wanted)) {
        return error;
    }
    out->drive = drive;
    out->device = !wanted.empty() && IsDeviceName(wanted.back());
    out->components.reserve(wanted.size());
    out->hostNames.reserve(wanted.size());

    std::string current;
    struct stat currentInfo {};
    size_t start = StartFromLastFolder(drive, wanted, out, &current, &currentInfo);
    if (start == 0) {
        current = drive->hostRoot;
    }
    bool haveCurrentInfo = start > 0; // the drive root is stat'ed only when its cache is needed
    bool missing = false; // a component on the way does not exist: the rest is taken as written
    // The length of the walk's path at the folder of the last component, once it is there.
    size_t parentLength = std::string::npos;
    struct stat parentInfo {};
    out->parentExists = true;
    out->exists = true;
    for (size_t i = start; i < wanted.size(); ++i) {
        const std::string& component = wanted[i];
        if (i + 1 == wanted.size() && haveCurrentInfo) {
            parentLength = current.size();
            parentInfo = currentInfo;
        }
        std::string name = AnsiToUtf8(component);
        if (missing) {
            current = Join(current, name);
            out->components.push_back(component);
            out->hostNames.push_back(std::move(name));
            out->parentExists = false;
            continue;
        }
        struct stat info {};
        int error = 0;
        bool found = FindComponent(current, haveCurrentInfo ? &currentInfo : nullptr, component,
                                   &name, &info, &error);
        std::string candidate = Join(current, name);
        out->components.push_back(found ? Utf8ToAnsi(name) : component);
        out->hostNames.push_back(name);
        if (!found) {
            missing = true;
            out->exists = false;
            out->lookupErrno = error;
            current = candidate;
            continue;
        }
        ++out->existing;
        if (S_ISLNK(info.st_mode)) {
            candidate = FollowInsideDrive(candidate, *drive);
            if (candidate.empty() || lstat(candidate.c_str(), &info) != 0) {
                return DOSERR_ACCESS_DENIED;
            }
        }
        current = std::move(candidate);
        currentInfo = info;
        haveCurrentInfo = true;
    }
    if (out->exists) {
        // The root itself ("D:", which the program's folder creation tries for every member)
        // is the mounted directory: no host call.
        out->info = haveCurrentInfo ? currentInfo : drive->rootInfo;
        KeepLastFolder(drive, wanted, wanted.size(), current, out->info, *out);
    } else if (out->parentExists && parentLength != std::string::npos) {
        KeepLastFolder(drive, wanted, wanted.size() - 1,
                       std::string_view(current).substr(0, parentLength), parentInfo, *out);
    }
    out->hostPath = std::move(current);
    return 0;
}

} // namespace

std::vector<std::string> DosNames(const ResolvedPath& path) {
    std::vector<std::string> names;
    names.reserve(path.components.size());
    // The folder of component i, made only when a name needs its folder's cache.
    std::string dir;
    size_t dirDepth = 0;
    for (size_t i = 0; i < path.components.size(); ++i) {
        if (i >= path.existing) {
            names.push_back(path.components[i]);
            continue;
        }
        if (IsOwnDosName(path.hostNames[i])) {
            names.push_back(path.hostNames[i]);
            continue;
        }
        if (dir.empty()) {
            dir = path.drive->hostRoot;
        }
        for (; dirDepth < i; ++dirDepth) {
            dir = Join(dir, path.hostNames[dirDepth]);
        }
        names.push_back(DosNameIn(dir, path.hostNames[i]));
    }
    return names;
}

void NoteNewHostEntry(const std::string& hostPath, bool isDirectory) {
    bool replaced = false;
    std::string dosName =
        isDirectory ? NoteDirectoryMade(hostPath) : NoteEntryAdded(hostPath, &replaced);
    size_t slash = hostPath.rfind('/');
    std::string name = hostPath.substr(slash + 1);
    if (dosName.empty() || dosName == FoldName(Utf8ToAnsi(name))) {
        return;
    }
    std::string dosDir = DosPathOfHostPath(slash == 0 ? "/" : hostPath.substr(0, slash));
    host::NoteAlias(dosDir, name, dosName, replaced);
}

std::string DosFullPath(const ResolvedPath& path) {
    std::string text = std::string(1, path.drive->letter) + ":\\";
    std::vector<std::string> names = DosNames(path);
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) {
            text += '\\';
        }
        text += names[i];
    }
    return text;
}

uint16_t DosErrorFromErrno(int error, const ResolvedPath& path) {
    switch (error) {
    case ENOENT:
        return path.parentExists ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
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
        if (!IsAtOrBelow(real, drive->hostRoot)) {
            continue;
        }
        std::string relative = real.substr(drive->hostRoot == "/" ? 1 : drive->hostRoot.size());
        if (!relative.empty() && relative[0] == '/') {
            relative.erase(0, 1);
        }
        // Host paths are UTF-8 and split at '/' only; each entry is named by its DOS name.
        std::string dos = std::string(1, drive->letter) + ":\\";
        std::string dir = drive->hostRoot;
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
                std::string name = relative.substr(start, end - start);
                dos += DosNameIn(dir, name);
                dir = Join(dir, name);
            }
            start = end + 1;
        }
        return dos;
    }
    return {};
}

void SetFolderReachedHook(void (*hook)(const std::string& hostDir)) {
    folderReached = hook;
}

mode_t CreationMask() {
    static const mode_t mask = [] {
        mode_t old = umask(0);
        umask(old);
        return static_cast<mode_t>(0777 & ~old);
    }();
    return mask;
}

} // namespace host::dos
