// int 21h functions on names rather than handles: attributes, make directory, delete, and the
// current drive and directory.
#include "dos/services.h"
#include "int21.h"

#include "base/dos_failure.h"
#include "dos/atomic_file.h"
#include "dos/attributes.h"
#include "dos/existing_paths.h"
#include "dos/handles.h"
#include "fs/cached_directories.h"
#include "fs/drives.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using host::dos::ResolvedPath;

namespace {

// DOS keeps a current directory of at most 63 bytes (64 with the leading '\').
constexpr size_t MAX_CURRENT_DIR = 63;

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string text;
    for (const std::string& component : components) {
        if (!text.empty()) {
            text += '\\';
        }
        text += component;
    }
    return text;
}

// The folder that holds a resolved path's last component, walked from the drive root, and that
// component's host name; null (errno set) when the walk fails.
host::dos::Folder ParentFolder(const ResolvedPath& resolved, std::string* name) {
    const std::string& path = resolved.hostPath;
    size_t slash = path.rfind('/');
    *name = path.substr(slash + 1);
    return host::dos::HoldFolder(slash == 0 ? "/" : path.substr(0, slash));
}

// Sets the mode and the stored bits of an existing entry without following a link put there
// meanwhile: through a descriptor on the entry itself.
int SetEntryAttributes(const ResolvedPath& resolved, const struct stat& info, uint16_t attributes) {
    bool readOnly = (attributes & DOS_ATTR_READONLY) != 0;
    if (resolved.creating) {
        // The run's own file, still open: through its handle.
        host::dos::OpenHandle* creating = host::dos::CreatingHandleAt(resolved.hostPath);
        if (creating == nullptr) {
            return ENOENT;
        }
        if (fchmod(creating->fd, host::dos::FileModeFor(info.st_mode, readOnly)) != 0) {
            return errno;
        }
        host::dos::StoreAttributes(creating->fd, attributes);
        creating->attributes = attributes;
        return 0;
    }
    std::string name;
    host::dos::Folder folder = ParentFolder(resolved, &name);
    if (!folder) {
        return errno;
    }
    int fd = openat(folder->Fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    struct stat opened {};
    int error = fstat(fd, &opened) != 0                                   ? errno
                : opened.st_ino != info.st_ino || S_ISLNK(opened.st_mode) ? EACCES
                                                                          : 0;
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (error == 0 && S_ISREG(opened.st_mode) &&
        chmod(link.c_str(), host::dos::FileModeFor(opened.st_mode, readOnly)) != 0) {
        error = errno;
    }
    if (error == 0) {
        host::dos::StoreAttributes(link, attributes);
    }
    close(fd);
    return error;
}

} // namespace

// Get attributes (43h, AL 0): success exactly when something of that name exists. A device
// name is no file: nothing of that name is found, so a program goes on to create it.
uint16_t host::dos::service::GetAttributes(const char* path, uint16_t* attributes) {
    ResolvedPath resolved;
    struct stat info {};
    uint16_t error = host::dos::ResolveExisting(path, &resolved, &info);
    host::dos::SettleUnlessAt(resolved.hostPath);
    if (resolved.device) {
        return DOSERR_FILE_NOT_FOUND;
    }
    if (error != 0) {
        return error;
    }
    *attributes = host::dos::AttributesOf(resolved.hostPath, info);
    return 0;
}

// Set attributes (43h, AL 1): read-only becomes the file's write permission (a directory's
// permissions are never touched); the directory and volume bits are not settable and dropped.
// On a device name it does nothing and succeeds.
uint16_t host::dos::service::SetAttributes(const char* path, uint16_t attributes) {
    ResolvedPath resolved;
    struct stat info {};
    if (uint16_t error = host::dos::ResolveExisting(path, &resolved, &info)) {
        return resolved.device ? 0 : error;
    }
    if (resolved.device) {
        return 0;
    }
    if (host::dos::SkipsAttributes(resolved.hostPath)) {
        return 0; // another writer's file took the name: the program's clean-up leaves it
    }
    if (resolved.drive->readOnly || (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))) {
        return DOSERR_ACCESS_DENIED;
    }
    attributes &= host::dos::STORABLE_ATTRIBUTES;
    host::DescribePendingFailure();
    if (int error = SetEntryAttributes(resolved, info, attributes)) {
        return host::dos::DosErrorFromErrno(error, resolved);
    }
    return 0;
}

// Make directory (39h): fails when anything of that name exists (known from the lookup, so
// the host is not asked again), on a device name and on a read-only drive.
uint16_t host::dos::service::MakeDir(const char* path) {
    host::dos::SettleReplacement();
    ResolvedPath resolved;
    if (uint16_t error = host::dos::Resolve(path, &resolved)) {
        return error;
    }
    if (resolved.drive->readOnly || resolved.exists || resolved.device) {
        return DOSERR_ACCESS_DENIED;
    }
    host::DescribePendingFailure();
    std::string name;
    host::dos::Folder folder = ParentFolder(resolved, &name);
    if (!folder || mkdirat(folder->Fd(), name.c_str(), 0777) != 0) {
        return errno == ENOENT ? DOSERR_PATH_NOT_FOUND
                               : host::dos::DosErrorFromErrno(errno, resolved);
    }
    host::dos::NoteNewHostEntry(resolved.hostPath, true);
    return 0;
}

// Delete (41h): files only; a read-only file is refused as DOS refuses it, and so is a device.
uint16_t host::dos::service::Delete(const char* path) {
    ResolvedPath resolved;
    struct stat info {};
    if (uint16_t error = host::dos::ResolveExisting(path, &resolved, &info)) {
        host::dos::SettleReplacement();
        return resolved.device ? DOSERR_ACCESS_DENIED : error;
    }
    // The file just closed over an old one: the old one takes its name back.
    if (host::dos::PutBackOnDelete(resolved.hostPath)) {
        host::dos::ForgetDirectoryCache(resolved.hostPath.substr(0, resolved.hostPath.rfind('/')));
        return 0;
    }
    if (resolved.drive->readOnly || resolved.device || !S_ISREG(info.st_mode) ||
        host::dos::IsReadOnlyFile(info)) {
        return DOSERR_ACCESS_DENIED;
    }
    host::DescribePendingFailure();
    // A file deleted while being created never takes its name, and the file it was to replace
    // is gone as well, as on DOS, where the create had emptied it.
    if (host::dos::OpenHandle* creating = host::dos::CreatingHandleAt(resolved.hostPath)) {
        host::dos::DropFile(creating->created);
        if (creating->created.replacing) {
            unlinkat(creating->created.folder->Fd(), creating->created.name.c_str(), 0);
        }
        host::dos::NoteEntryRemoved(creating->finalPath);
        creating->finalPath.clear();
        creating->created = host::dos::CreatedFile();
        return 0;
    }
    std::string name;
    host::dos::Folder folder = ParentFolder(resolved, &name);
    if (!folder || unlinkat(folder->Fd(), name.c_str(), 0) != 0) {
        return host::dos::DosErrorFromErrno(errno, resolved);
    }
    host::dos::NoteEntryRemoved(resolved.hostPath);
    return 0;
}

// Get current drive (19h): 0 for A:.
uint8_t host::dos::service::GetCurrentDrive() {
    const host::dos::Drive* drive = host::dos::CurrentDrive();
    return drive == nullptr ? 0 : static_cast<uint8_t>(drive->letter - 'A');
}

// Select drive (0Eh).
uint16_t host::dos::service::SetCurrentDrive(uint8_t drive) {
    host::DescribePendingFailure();
    if (drive >= 26 || !host::dos::SelectDrive(static_cast<char>('A' + drive))) {
        return DOSERR_INVALID_DRIVE;
    }
    return 0;
}

// Get current directory (47h): the drive's directory without drive and leading '\' ("" at the
// root), always terminated within the 64 bytes.
uint16_t host::dos::service::GetCurrentDirectory(uint8_t drive, char* buffer64) {
    const host::dos::Drive* selected =
        drive == 0
            ? host::dos::CurrentDrive()
            : (drive <= 26 ? host::dos::FindDrive(static_cast<char>('A' + drive - 1)) : nullptr);
    if (selected == nullptr) {
        return DOSERR_INVALID_DRIVE;
    }
    std::string text = JoinComponents(selected->currentDir);
    if (text.size() > MAX_CURRENT_DIR) {
        return DOSERR_PATH_NOT_FOUND;
    }
    text.copy(buffer64, text.size());
    buffer64[text.size()] = '\0';
    return 0;
}

// Change directory (3Bh): of the drive the path names, which need not be the current one. A
// directory whose DOS form would not fit the 64-byte query is refused, as DOS refuses it. The
// directory is kept as DOS names (short names), which is what the query gives back.
uint16_t host::dos::service::ChangeDirectory(const char* path) {
    host::dos::SettleReplacement();
    ResolvedPath resolved;
    if (uint16_t error = host::dos::Resolve(path, &resolved)) {
        return error;
    }
    if (!resolved.exists || !S_ISDIR(resolved.info.st_mode)) {
        return DOSERR_PATH_NOT_FOUND;
    }
    std::vector<std::string> names = host::dos::DosNames(resolved);
    if (JoinComponents(names).size() > MAX_CURRENT_DIR) {
        return DOSERR_PATH_NOT_FOUND;
    }
    host::DescribePendingFailure();
    resolved.drive->currentDir = std::move(names);
    return 0;
}
