// int 21h file functions: open, create, read, write, seek, close and the handle's time stamp.
// Where POSIX and DOS differ, DOS is emulated, also for root: a read-only file is not created
// over or opened for writing, directories and devices are never files, and a read-only drive
// takes no writes at all.
#include "dos/services.h"
#include "int21.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/stop_signals.h"
#include "dos/atomic_file.h"
#include "dos/attributes.h"
#include "dos/dos_time.h"
#include "dos/existing_paths.h"
#include "dos/handles.h"
#include "fs/cached_directories.h"
#include "fs/dos_names.h"
#include "fs/drives.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using host::dos::OpenHandle;
using host::dos::ResolvedPath;

namespace {

constexpr uint8_t ACCESS_MASK = 0x07;
// Read-ahead of a handle that only reads: the program reads its image in small pieces (a header
// byte, a 4 KiB block), which would cost a host call each; 32 KiB take eight blocks a call.
constexpr size_t READ_AHEAD_SIZE = 32 * 1024;

uint16_t BufferedRead(OpenHandle& open, uint8_t* bytes, uint16_t count, uint16_t* done) {
    uint16_t total = 0;
    while (total < count) {
        size_t available = open.readLength - open.readPos;
        if (available == 0) {
            off_t next = open.readStart + static_cast<off_t>(open.readLength);
            if (!open.readAhead) {
                open.readAhead = std::make_shared_for_overwrite<uint8_t[]>(READ_AHEAD_SIZE);
            }
            ssize_t got = 0;
            do {
                got = read(open.fd, open.readAhead.get(), READ_AHEAD_SIZE);
            } while (got < 0 && errno == EINTR);
            open.readStart = next;
            open.readPos = 0;
            if (got < 0) {
                // Nothing is buffered now; the descriptor is where the old block ended.
                open.readLength = 0;
                return DOSERR_READ_FAULT;
            }
            open.readLength = static_cast<size_t>(got);
            if (got == 0) {
                break;
            }
            continue;
        }
        size_t take = std::min<size_t>(available, count - total);
        std::memcpy(bytes + total, open.readAhead.get() + open.readPos, take);
        open.readPos += take;
        total = static_cast<uint16_t>(total + take);
    }
    *done = total;
    return 0;
}

// Seek on a read-ahead handle: inside the buffered block only the DOS position moves.
uint16_t BufferedSeek(OpenHandle& open, int32_t offset, int whence, uint32_t* position) {
    off_t here = open.readStart + static_cast<off_t>(open.readPos);
    off_t base = here;
    if (whence == SEEK_SET) {
        base = 0;
    } else if (whence == SEEK_END) {
        struct stat info {};
        if (fstat(open.fd, &info) != 0) {
            return DOSERR_INVALID_FUNCTION;
        }
        base = info.st_size;
    }
    off_t target = base + offset;
    if (target < 0 || target > static_cast<off_t>(UINT32_MAX)) {
        return DOSERR_INVALID_FUNCTION;
    }
    off_t end = open.readStart + static_cast<off_t>(open.readLength);
    if (target >= open.readStart && target <= end) {
        open.readPos = static_cast<size_t>(target - open.readStart);
    } else {
        if (lseek(open.fd, target, SEEK_SET) != target) {
            lseek(open.fd, end, SEEK_SET);
            return DOSERR_INVALID_FUNCTION;
        }
        open.readLength = 0;
        open.readStart = target;
        open.readPos = 0;
    }
    *position = static_cast<uint32_t>(target);
    return 0;
}

// Opens the resolved path and checks that what was opened is a regular file (a FIFO or device
// swapped in after the check must not be taken for one).
uint16_t OpenRegular(const ResolvedPath& path, int flags, int* fd) {
    // A file still being created is reached through the run's own link to it.
    int noFollow = path.creating ? 0 : O_NOFOLLOW;
    int opened = open(path.hostPath.c_str(), flags | O_CLOEXEC | noFollow | O_NONBLOCK);
    if (opened < 0) {
        return host::dos::DosErrorFromErrno(errno, path);
    }
    struct stat info {};
    if (fstat(opened, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(opened);
        return DOSERR_ACCESS_DENIED;
    }
    int fileFlags = fcntl(opened, F_GETFL);
    fcntl(opened, F_SETFL, fileFlags & ~O_NONBLOCK);
    *fd = opened;
    return 0;
}

// What a new handle names, from the open's own lookup (no second one for the messages).
void NameHandle(OpenHandle& open, const char* passedPath, const ResolvedPath& resolved) {
    open.passedPath = passedPath;
    open.dosPath = host::dos::DosFullPath(resolved);
    open.namedPath = resolved.hostPath;
}

// A handle on a DOS device (NUL, CON.TXT, ...): reads give the end of the file and writes are
// taken and discarded; no host file or descriptor is involved.
uint16_t OpenDevice(const char* passedPath, const ResolvedPath& path, bool noteIt,
                    uint16_t* handle) {
    OpenHandle open;
    NameHandle(open, passedPath, path);
    open.canRead = true;
    open.canWrite = true;
    open.device = true;
    if (noteIt) {
        host::NoteDevice(open.dosPath);
    }
    return host::dos::AddHandle(std::move(open), handle);
}

} // namespace

// Open (3Dh): access in bits 0-2 of mode (read, write, both), sharing in bits 4-6. Of the sharing
// modes, deny-write (and deny-all) is enforced: while such a handle is open, the file cannot be
// opened for writing or created over, so the program's own file, which the passes hold open
// that way, is never emptied by a member of the same name. Directories, host devices and missing
// names fail; write access fails on a read-only file or drive. A DOS device name (NUL, CON.TXT,
// in any directory) opens the device.
uint16_t host::dos::service::Open(const char* path, uint8_t mode, uint16_t* handle) {
    host::dos::SettleReplacement();
    uint8_t access = mode & ACCESS_MASK;
    if (access > DOS_OPEN_READWRITE) {
        return DOSERR_INVALID_FUNCTION;
    }
    ResolvedPath resolved;
    struct stat info {};
    uint16_t error = host::dos::ResolveExisting(path, &resolved, &info);
    if (resolved.device) {
        return OpenDevice(path, resolved, access != DOS_OPEN_READ, handle);
    }
    if (error != 0) {
        return error;
    }
    if (!S_ISREG(info.st_mode)) {
        return DOSERR_ACCESS_DENIED;
    }
    bool wantsWrite = access != DOS_OPEN_READ;
    if (wantsWrite && (resolved.drive->readOnly || host::dos::IsReadOnlyFile(info))) {
        return DOSERR_ACCESS_DENIED;
    }
    if (wantsWrite && host::dos::WriteDeniedByAnOpenHandle(resolved.hostPath)) {
        return DOSERR_SHARING_VIOLATION;
    }
    int flags = access == DOS_OPEN_READ ? O_RDONLY : access == DOS_OPEN_WRITE ? O_WRONLY : O_RDWR;
    OpenHandle open;
    if (uint16_t error = OpenRegular(resolved, flags, &open.fd)) {
        return error;
    }
    open.hostPath = resolved.hostPath;
    NameHandle(open, path, resolved);
    open.canRead = access != DOS_OPEN_WRITE;
    open.canWrite = wantsWrite;
    open.buffered = !wantsWrite;
    open.readOnlyDrive = resolved.drive->readOnly;
    const uint8_t sharing = mode & DOS_SHARE_MASK;
    open.deniesWrite = sharing == DOS_SHARE_DENY_WRITE || sharing == DOS_SHARE_DENY_ALL;
    return host::dos::AddHandle(std::move(open), handle);
}

// Create (3Ch): a new file, or an existing one replaced, open for reading and writing even when
// the read-only attribute is given. The volume and directory bits are not file attributes and
// are dropped. The new file has no name of its own (or a hidden one) until the handle closes
// (atomic_file.h); until then every call by name sees it, and the old file stays whole.
// A DOS device name gives the device (no host file is made); a name DOS cannot hold is refused;
// both are noted.
uint16_t host::dos::service::Create(const char* path, uint16_t attributes, uint16_t* handle) {
    host::dos::SettleReplacement();
    ResolvedPath resolved;
    if (uint16_t error = host::dos::Resolve(path, &resolved)) {
        // A drive letter that is merely not mounted is a failure, not a refused name.
        bool badDriveName = error == DOSERR_INVALID_DRIVE && !host::dos::IsAsciiLetter(path[0]);
        if (badDriveName || error == DOSERR_PATH_NOT_FOUND) {
            std::string shown = path; // as DOS writes it: '/' is never a trail byte
            std::replace(shown.begin(), shown.end(), '/', '\\');
            host::NoteRefusedName(shown,
                                  badDriveName ? "invalid drive" : "not a name DOS can hold");
        }
        return error;
    }
    if (resolved.device) {
        return OpenDevice(path, resolved, true, handle);
    }
    if (resolved.drive->readOnly) {
        return DOSERR_ACCESS_DENIED;
    }
    attributes &= host::dos::STORABLE_ATTRIBUTES;
    bool readOnly = (attributes & DOS_ATTR_READONLY) != 0;
    // A file of that name still being created counts as the existing file.
    std::string current = host::dos::OpenFilePathFor(resolved.hostPath);
    struct stat info = resolved.info;
    bool existed =
        current == resolved.hostPath ? resolved.exists : stat(current.c_str(), &info) == 0;
    if (existed && (!S_ISREG(info.st_mode) || host::dos::IsReadOnlyFile(info))) {
        return DOSERR_ACCESS_DENIED;
    }
    if (existed && host::dos::WriteDeniedByAnOpenHandle(current)) {
        return DOSERR_SHARING_VIOLATION;
    }
    // A replaced file's permissions carry over, with the attribute deciding write permission.
    mode_t mode = existed ? host::dos::FileModeFor(info.st_mode, readOnly)
                          : (readOnly ? 0444 : 0666) & host::dos::CreationMask();
    OpenHandle open;
    if (int error = host::dos::CreateFileFor(resolved.hostPath, existed, mode, &open.fd,
                                             &open.created, &open.hostPath)) {
        errno = error;
        return host::dos::DosErrorFromErrno(error, resolved);
    }
    if (host::dos::NeedsStoredAttributes(attributes, false)) {
        host::dos::StoreAttributes(open.fd, attributes);
    }
    open.attributes = attributes;
    open.finalPath = resolved.hostPath;
    NameHandle(open, path, resolved);
    open.canRead = true;
    open.canWrite = true;
    host::dos::CreatedFile created = open.created;
    uint16_t error = host::dos::AddHandle(std::move(open), handle);
    if (error != 0) {
        host::dos::DropFile(created);
    }
    return error;
}

// Read (3Fh): fewer bytes than asked only at the end of the file.
uint16_t host::dos::service::Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
    host::StopIfSignalled();
    host::dos::SettleReplacement();
    *done = 0;
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    if (!open->canRead) {
        return DOSERR_ACCESS_DENIED;
    }
    if (open->device) {
        return 0; // the end of the file at once
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (open->buffered) {
        return BufferedRead(*open, bytes, count, done);
    }
    uint16_t total = 0;
    while (total < count) {
        ssize_t got = read(open->fd, bytes + total, count - total);
        if (got < 0 && errno == EINTR) {
            host::StopIfSignalled();
            continue;
        }
        if (got < 0) {
            return DOSERR_READ_FAULT;
        }
        if (got == 0) {
            break;
        }
        total = static_cast<uint16_t>(total + got);
    }
    *done = total;
    return 0;
}

// Write (40h): a full disk or a file-size limit gives a short count, or DOSERR_DISK_FULL when
// nothing could be written. A count of 0 cuts the file at the current position, as on DOS.
uint16_t host::dos::service::Write(uint16_t handle, const void* buffer, uint16_t count,
                                   uint16_t* done) {
    host::StopIfSignalled();
    host::dos::SettleReplacement();
    *done = 0;
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    if (!open->canWrite || open->readOnlyDrive) {
        return DOSERR_ACCESS_DENIED;
    }
    if (open->device) {
        *done = count; // taken and discarded
        return 0;
    }
    if (count == 0) {
        off_t position = lseek(open->fd, 0, SEEK_CUR);
        if (position < 0 || ftruncate(open->fd, position) != 0) {
            return DOSERR_WRITE_FAULT;
        }
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint16_t total = 0;
    while (total < count) {
        ssize_t put = write(open->fd, bytes + total, count - total);
        if (put < 0 && errno == EINTR) {
            host::StopIfSignalled();
            continue;
        }
        if (put <= 0) {
            int error = put < 0 ? errno : ENOSPC;
            if (total > 0 || error == ENOSPC || error == EFBIG || error == EDQUOT) {
                break;
            }
            return DOSERR_WRITE_FAULT;
        }
        total = static_cast<uint16_t>(total + put);
    }
    *done = total;
    return total == 0 ? DOSERR_DISK_FULL : 0;
}

// Seek (42h): positions past the end are allowed; one before the start, or beyond what 32 bits
// hold, fails and leaves the position where it was.
uint16_t host::dos::service::Seek(uint16_t handle, int32_t offset, uint8_t origin,
                                  uint32_t* position) {
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) {
        return DOSERR_INVALID_FUNCTION;
    }
    if (open->device) {
        *position = 0; // a device has no length: every position is its start
        return 0;
    }
    if (open->buffered) {
        return BufferedSeek(*open, offset, whence, position);
    }
    off_t target = -1;
    if (whence == SEEK_END) {
        struct stat info {};
        off_t end = fstat(open->fd, &info) == 0 ? info.st_size : -1;
        target = end < 0 ? -1 : end + offset;
        if (target < 0 || target > static_cast<off_t>(UINT32_MAX) ||
            lseek(open->fd, target, SEEK_SET) != target) {
            return DOSERR_INVALID_FUNCTION;
        }
    } else {
        // One call: the host refuses a position before the start and leaves the old one.
        target = lseek(open->fd, offset, whence);
        if (target < 0) {
            return DOSERR_INVALID_FUNCTION;
        }
        if (target > static_cast<off_t>(UINT32_MAX)) {
            lseek(open->fd, target - offset, SEEK_SET);
            return DOSERR_INVALID_FUNCTION;
        }
    }
    *position = static_cast<uint32_t>(target);
    return 0;
}

// Close (3Eh): a stamp set on the handle is applied now, after the last write, so that it
// survives; a created file then takes its name. A failing close (a write the host could not
// complete, a name that cannot be taken) is reported.
uint16_t host::dos::service::Close(uint16_t handle) {
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    if (open->stampPending && !open->device) {
        time_t when = host::dos::FromDosStamp(open->date, open->time);
        struct timespec times[2] = {{when, 0}, {when, 0}};
        futimens(open->fd, times);
        // A created file keeps a stamp its host time cannot hold beside that time.
        if (!open->finalPath.empty() && !host::dos::HostTimeHolds(open->date, open->time)) {
            host::dos::StoreAttributesAndStamp(open->fd, open->attributes, open->date, open->time,
                                               when);
        }
    }
    if (!open->finalPath.empty()) {
        host::DescribePendingFailure(); // the name is about to appear on the host
    }
    host::dos::CommitResult committed = host::dos::CommitResult::Written;
    int commitError = 0;
    if (!open->finalPath.empty()) {
        commitError = host::dos::CommitFile(open->fd, open->created, &committed);
        if (commitError == 0 && committed == host::dos::CommitResult::Written) {
            // The name is on the host now: its folder's cache takes it (and says when it is an
            // alias).
            host::dos::NoteNewHostEntry(open->finalPath, false);
        } else if (commitError == 0) {
            // Another writer changed the folder: what the host knew of it is stale.
            host::dos::ForgetDirectoryCache(
                open->finalPath.substr(0, std::max<size_t>(open->finalPath.rfind('/'), 1)));
        }
        host::dos::NoteCommit(open->finalPath, commitError, committed);
    } else {
        host::dos::SettleReplacement();
    }
    int result = open->device ? 0 : close(open->fd);
    host::dos::RemoveHandle(handle);
    if (commitError != 0) {
        errno = commitError; // for the host's message about the failure
        return DOSERR_WRITE_FAULT;
    }
    return result == 0 ? 0 : DOSERR_WRITE_FAULT;
}

// Get file time (57h, AL 0): the stamp set on the handle, else the file's modification time.
uint16_t host::dos::service::GetFileTime(uint16_t handle, uint16_t* date, uint16_t* time) {
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    if (open->stampPending) {
        *date = open->date;
        *time = open->time;
        return 0;
    }
    if (open->device) {
        host::dos::ToDosStamp(::time(nullptr), date, time); // a device's time is now
        return 0;
    }
    struct stat info {};
    if (fstat(open->fd, &info) != 0) {
        return DOSERR_ACCESS_DENIED;
    }
    if (host::dos::StoredStamp(open->fd, info, date, time)) {
        return 0;
    }
    host::dos::ToDosStamp(info.st_mtime, date, time);
    return 0;
}

// Set file time (57h, AL 1): kept with the handle and written when it closes.
uint16_t host::dos::service::SetFileTime(uint16_t handle, uint16_t date, uint16_t time) {
    OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return DOSERR_INVALID_HANDLE;
    }
    if (open->readOnlyDrive) {
        return DOSERR_ACCESS_DENIED;
    }
    open->stampPending = true;
    open->date = date;
    open->time = time;
    return 0;
}
