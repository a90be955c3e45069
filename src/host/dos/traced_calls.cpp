// The int 21h entry points. Each one starts a DOS call for the host messages, runs the service
// (dos/services.h) and, when it fails, works out why in words: the host knows more than the DOS
// error code can say (which file is read-only, which drive is missing, that the disk is full),
// and says it beside the program's box. The services themselves stay free of reporting.
#include "int21.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/machine_tables.h"
#include "base/written_files.h"
#include "dos/attributes.h"
#include "dos/handles.h"
#include "dos/services.h"
#include "fs/dos_names.h"
#include "fs/drives.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <utility>

namespace {

using host::dos::ResolvedPath;

// The key of a written file: its DOS path with ASCII letters folded (double-byte characters
// kept whole), so that the same file counts once whatever case named it.
std::string FoldedDosPath(const std::string& dosPath) {
    std::string folded = dosPath;
    for (size_t i = 0; i < folded.size(); ++i) {
        if (host::dos::IsLeadByte(static_cast<unsigned char>(folded[i]))) {
            ++i;
        } else {
            folded[i] = host::dos::FoldAscii(folded[i]);
        }
    }
    return folded;
}

// What a call does, for the words of its failure: "cannot <verb> D:\PATH: <reason>".
struct Action {
    const char* verb;
    bool writes = false;      // a read-only file or drive explains a refusal
    bool makesFolder = false; // what exists already explains a refusal
    bool wantsFolder = false; // a folder is what it looks for, not a reason
};

constexpr Action OPEN_TO_READ{"open"};
constexpr Action OPEN_TO_WRITE{"open", true};
constexpr Action CREATE{"create", true};
constexpr Action READ{"read"};
constexpr Action WRITE{"write", true};
constexpr Action SEEK{"seek in"};
constexpr Action CLOSE{"close", true};
constexpr Action GET_ATTRIBUTES{"get the attributes of"};
constexpr Action SET_ATTRIBUTES{"set the attributes of", true};
constexpr Action GET_TIME{"get the time of"};
constexpr Action SET_TIME{"set the time of", true};
constexpr Action MAKE_FOLDER{"make the folder", true, true};
constexpr Action DELETE{"delete", true};
constexpr Action SELECT_DRIVE{"select the drive"};
constexpr Action GET_FOLDER{"get the current folder of", false, false, true};
constexpr Action CHANGE_FOLDER{"change to the folder", false, false, true};
constexpr Action LIST{"list", false, false, true};

std::string HostErrorText(int error) {
    return error != 0 ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

// A path as DOS writes it: '/' separates as '\' does ('/' is never the trail byte of a
// double-byte character).
void SeparateWithBackslashes(std::string* path) {
    for (char& c : *path) {
        c = c == '/' ? '\\' : c;
    }
}

// The drive a path names that is not there: "drive Q: does not exist"; empty when the drive is
// fine.
std::string DriveProblem(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') {
        char letter = host::dos::FoldAscii(path[0]);
        if (letter < 'A' || letter > 'Z') {
            return "invalid drive";
        }
        if (host::dos::FindDrive(letter) == nullptr) {
            return std::string("the machine has no drive ") + letter + ":";
        }
    } else if (host::dos::CurrentDrive() == nullptr) {
        return "there is no current drive";
    }
    return {};
}

// Folders the program asked for and the host could not make, with the host's errno: a file
// under one of them then fails for that cause, not for a folder that merely is not there.
struct FailedFolders {
    std::map<std::string, int> errors; // by host path
};

constexpr size_t MAX_FAILED_FOLDERS = 256;

std::map<std::string, int>& FailedFolderErrors() {
    return host::MachineTable<FailedFolders>().errors;
}

void RememberMakeDir(const char* path, int error) {
    std::map<std::string, int>& failed = FailedFolderErrors();
    // A refusal DOS itself explains (the name exists, a read-only drive) leaves no host errno.
    bool hostRefused = error != 0 && error != ENOENT && error != EEXIST;
    if (!hostRefused && failed.empty()) {
        return;
    }
    ResolvedPath resolved;
    if (path == nullptr || host::dos::Resolve(path, &resolved) != 0) {
        return;
    }
    if (!hostRefused) {
        failed.erase(resolved.hostPath);
    } else if (failed.size() < MAX_FAILED_FOLDERS || failed.count(resolved.hostPath) != 0) {
        failed[resolved.hostPath] = error;
    }
}

// The first folder missing on a path, when the host failed to make it: its errno, else 0.
int FailedFolderError(const ResolvedPath& resolved, std::string* folderDosPath) {
    const std::map<std::string, int>& failed = FailedFolderErrors();
    if (failed.empty() || resolved.existing + 1 >= resolved.hostNames.size()) {
        return 0;
    }
    std::string hostPath = resolved.drive->hostRoot;
    for (size_t i = 0; i <= resolved.existing; ++i) {
        hostPath += (hostPath == "/" ? "" : "/") + resolved.hostNames[i];
    }
    auto it = failed.find(hostPath);
    if (it == failed.end()) {
        return 0;
    }
    ResolvedPath folder = resolved;
    folder.components.resize(resolved.existing + 1);
    *folderDosPath = host::dos::DosFullPath(folder);
    return it->second;
}

// "D:\OUT" for "D:\OUT\A.TXT".
std::string DosParent(const ResolvedPath& resolved) {
    ResolvedPath parent = resolved;
    if (!parent.components.empty()) {
        parent.components.pop_back();
    }
    return host::dos::DosFullPath(parent);
}

// Why a call on an existing path was refused access.
std::string AccessReason(const Action& action, const ResolvedPath& resolved, int error) {
    if (resolved.drive->readOnly && action.writes) {
        return "the drive is read-only";
    }
    if (resolved.exists) {
        const struct stat& info = resolved.info; // the lookup's own lstat
        if (action.makesFolder) {
            return "something of that name exists";
        }
        if (S_ISDIR(info.st_mode) && !action.wantsFolder) {
            return "a directory is in the way";
        }
        if (S_ISREG(info.st_mode) && host::dos::IsReadOnlyFile(info) && action.writes) {
            return "the file is read-only";
        }
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
            return "not a regular file";
        }
    }
    return "access denied" +
           HostErrorText(error == EACCES || error == EPERM || error == EROFS ? error : 0);
}

std::string DiskFullReason(int error) {
    switch (error) {
    case EFBIG:
        return "the file-size limit is reached" + HostErrorText(error);
    case EDQUOT:
        return "the disk quota is exceeded" + HostErrorText(error);
    default:
        return "the disk is full" + HostErrorText(error == ENOSPC ? error : 0);
    }
}

// The reason for a DOS error; resolved is null when the call named no path or it did not
// resolve.
std::string Reason(const Action& action, uint16_t dosError, int error,
                   const ResolvedPath* resolved) {
    switch (dosError) {
    case DOSERR_FILE_NOT_FOUND:
        return "no such file";
    case DOSERR_PATH_NOT_FOUND:
        if (error == ENAMETOOLONG) {
            return "the path is too long";
        }
        if (resolved != nullptr && !resolved->parentExists) {
            std::string folder;
            if (int failed = FailedFolderError(*resolved, &folder)) {
                return "the folder " + host::AnsiToUtf8(folder) + " could not be made (" +
                       std::strerror(failed) + ")";
            }
            return "the folder " + host::AnsiToUtf8(DosParent(*resolved)) + " does not exist";
        }
        if (resolved != nullptr && action.wantsFolder) {
            return "no such folder, or its DOS path is longer than 63 bytes";
        }
        return "a directory on the path is missing or is a file";
    case DOSERR_ACCESS_DENIED:
        if (resolved == nullptr) {
            return "access denied";
        }
        return AccessReason(action, *resolved, error);
    case DOSERR_SHARING_VIOLATION:
        return "the file is open elsewhere with sharing that denies writing";
    case DOSERR_DISK_FULL:
        return DiskFullReason(error);
    case DOSERR_TOO_MANY_OPEN_FILES:
        return "too many open files" + HostErrorText(error);
    case DOSERR_WRITE_FAULT:
        return "write fault" + HostErrorText(error);
    case DOSERR_READ_FAULT:
        return "read fault" + HostErrorText(error);
    case DOSERR_INVALID_HANDLE:
        return "the handle is not open";
    case DOSERR_INVALID_DRIVE:
        return "invalid drive";
    case DOSERR_INVALID_FUNCTION:
        return "invalid function";
    default:
        return "DOS error " + std::to_string(dosError) + HostErrorText(error);
    }
}

// The words of a failure on a path, from a lookup of it: its DOS path made of DOS names, where it
// lands on the host, and why the call failed.
void DescribeOnPath(const Action& action, uint16_t dosError, int error, host::DosFailure& failure) {
    ResolvedPath resolved;
    if (host::dos::Resolve(failure.dosPath, &resolved) != 0) {
        failure.reason = dosError == DOSERR_ACCESS_DENIED
                             ? "a symbolic link on the way leads off the drive"
                             : Reason(action, dosError, error, nullptr);
        return;
    }
    failure.shownPath = host::dos::DosFullPath(resolved);
    failure.hostPath = resolved.hostPath;
    failure.reason = Reason(action, dosError, error, &resolved);
}

// What a handle names, for the failures of calls on it.
struct HandleNames {
    std::string passedPath; // as the program passed it to open or create (ANSI)
    std::string shownPath;  // as DOS writes it (ANSI)
    std::string hostPath;   // where it was opened
};

HandleNames NamesOf(const host::dos::OpenHandle& open) {
    return {open.passedPath, open.dosPath, open.namedPath};
}

HandleNames UnknownHandle(uint16_t handle) {
    return {{}, "handle " + std::to_string(handle), {}};
}

// The words for a host file whose size DOS positions (32 bits) cannot reach; empty when they can.
std::string TooLargeReason(const host::dos::OpenHandle* open) {
    struct stat info {};
    if (open == nullptr || fstat(open->fd, &info) != 0 ||
        info.st_size <= static_cast<off_t>(UINT32_MAX)) {
        return {};
    }
    return "the file is " + std::to_string(info.st_size) +
           " bytes, larger than DOS files can be (4 GiB - 1)";
}

// A file opened whole that the program can only see in part: said at once, since what the
// program shows for it comes later, after calls that succeed.
void NoteIfTooLarge(uint16_t handle) {
    const host::dos::OpenHandle* open = host::dos::FindHandle(handle);
    std::string reason = TooLargeReason(open);
    if (!reason.empty()) {
        host::Note("size", host::AnsiToUtf8(open->dosPath) + ": " + reason);
    }
}

// One DOS call: started on construction; Failed... records what went wrong.
class Call {
  public:
    Call() {
        host::BeginDosCall();
        errno = 0; // so that an errno seen afterwards is this call's
    }

    void FailedOnPath(const Action& action, const char* path, uint16_t dosError) {
        int error = errno;
        host::DosFailure& failure = host::RecordDosFailure();
        failure.function = action.verb;
        failure.dosError = dosError;
        failure.dosPath = path != nullptr ? path : "";
        failure.shownPath = failure.dosPath;
        SeparateWithBackslashes(&failure.shownPath);
        std::string driveProblem = DriveProblem(failure.dosPath);
        if (!driveProblem.empty()) {
            failure.reason = driveProblem;
        } else {
            const Action* done = &action;
            failure.describe = [done, dosError, error](host::DosFailure& failed) {
                DescribeOnPath(*done, dosError, error, failed);
            };
        }
    }

    void FailedOnHandle(const Action& action, uint16_t handle, uint16_t dosError,
                        const std::string& reason = {}) {
        const host::dos::OpenHandle* open = host::dos::FindHandle(handle);
        FailedOnFile(action, open != nullptr ? NamesOf(*open) : UnknownHandle(handle), dosError,
                     reason);
    }

    void FailedOnFile(const Action& action, const HandleNames& names, uint16_t dosError,
                      const std::string& reason = {}) {
        int error = errno;
        host::DosFailure failure;
        failure.function = action.verb;
        failure.dosError = dosError;
        failure.dosPath = names.passedPath;
        failure.shownPath = names.shownPath;
        failure.hostPath = names.hostPath;
        failure.reason = reason.empty() ? Reason(action, dosError, error, nullptr) : reason;
        host::NoteDosFailure(std::move(failure));
    }
};

// What a handle names and, for a created file, where it lands, taken before its close (which
// forgets the handle). A created file counts for the summary once its handle has closed and it
// took its name on the host; a device leaves no file behind. Known without asking the host.
struct ClosingFile {
    HandleNames names;
    bool counts = false;
    std::string finalPath;
};

ClosingFile Closing(uint16_t handle) {
    host::dos::OpenHandle* open = host::dos::FindHandle(handle);
    if (open == nullptr) {
        return {UnknownHandle(handle), false, {}};
    }
    // The close forgets the handle and reads none of its names: they move out.
    HandleNames names{std::move(open->passedPath), std::move(open->dosPath),
                      std::move(open->namedPath)};
    return {std::move(names), !open->finalPath.empty() && !open->device, open->finalPath};
}

} // namespace

// Open (3Dh): see dos/file_io.cpp.
uint16_t Int21Open(const char* path, uint8_t mode, uint16_t* handle) {
    Call call;
    uint16_t error = host::dos::service::Open(path, mode, handle);
    if (error != 0) {
        call.FailedOnPath((mode & 0x07) == DOS_OPEN_READ ? OPEN_TO_READ : OPEN_TO_WRITE, path,
                          error);
    } else {
        NoteIfTooLarge(*handle);
    }
    return error;
}

// Create (3Ch): a file created counts for the launcher's summary of what was written once it
// is closed.
uint16_t Int21Create(const char* path, uint16_t attributes, uint16_t* handle) {
    Call call;
    uint16_t error = host::dos::service::Create(path, attributes, handle);
    if (error != 0) {
        call.FailedOnPath(CREATE, path, error);
    }
    return error;
}

// Read (3Fh): a short count is the end of the file, not a failure.
uint16_t Int21Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done) {
    Call call;
    uint16_t error = host::dos::service::Read(handle, buffer, count, done);
    if (error != 0) {
        call.FailedOnHandle(READ, handle, error);
    }
    return error;
}

// Write (40h): a short count is a failure to the program (the disk is full), so it is one here.
uint16_t Int21Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done) {
    Call call;
    uint16_t error = host::dos::service::Write(handle, buffer, count, done);
    if (error != 0) {
        call.FailedOnHandle(WRITE, handle, error);
    } else if (*done < count) {
        int hostError = errno;
        std::string reason = hostError != 0 ? DiskFullReason(hostError)
                                            : "only " + std::to_string(*done) + " of " +
                                                  std::to_string(count) + " bytes were written";
        call.FailedOnHandle(WRITE, handle, DOSERR_DISK_FULL, reason);
    }
    return error;
}

// Seek (42h): a refused position is named with the file.
uint16_t Int21Seek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position) {
    Call call;
    uint16_t error = host::dos::service::Seek(handle, offset, origin, position);
    if (error != 0) {
        call.FailedOnHandle(SEEK, handle, error, TooLargeReason(host::dos::FindHandle(handle)));
    }
    return error;
}

// Close (3Eh): a failed close is named with the file; a created file counts once closed.
uint16_t Int21Close(uint16_t handle) {
    Call call;
    ClosingFile file = Closing(handle);
    uint16_t error = host::dos::service::Close(handle);
    if (error != 0) {
        call.FailedOnFile(CLOSE, file.names, error);
    } else if (file.counts) {
        host::CountWrittenFile(FoldedDosPath(file.names.shownPath), file.finalPath);
    }
    return error;
}

// Get attributes (43h, AL 0): the probe for an existing name; its failure is noted too.
uint16_t Int21GetAttributes(const char* path, uint16_t* attributes) {
    Call call;
    uint16_t error = host::dos::service::GetAttributes(path, attributes);
    if (error != 0) {
        call.FailedOnPath(GET_ATTRIBUTES, path, error);
    }
    return error;
}

// Set attributes (43h, AL 1).
uint16_t Int21SetAttributes(const char* path, uint16_t attributes) {
    Call call;
    uint16_t error = host::dos::service::SetAttributes(path, attributes);
    if (error != 0) {
        call.FailedOnPath(SET_ATTRIBUTES, path, error);
    }
    return error;
}

// Get file time (57h, AL 0).
uint16_t Int21GetFileTime(uint16_t handle, uint16_t* date, uint16_t* time) {
    Call call;
    uint16_t error = host::dos::service::GetFileTime(handle, date, time);
    if (error != 0) {
        call.FailedOnHandle(GET_TIME, handle, error);
    }
    return error;
}

// Set file time (57h, AL 1).
uint16_t Int21SetFileTime(uint16_t handle, uint16_t date, uint16_t time) {
    Call call;
    uint16_t error = host::dos::service::SetFileTime(handle, date, time);
    if (error != 0) {
        call.FailedOnHandle(SET_TIME, handle, error);
    }
    return error;
}

// Make directory (39h): an existing name is a failure, as on DOS.
uint16_t Int21MakeDir(const char* path) {
    Call call;
    uint16_t error = host::dos::service::MakeDir(path);
    int hostError = error != 0 ? errno : 0;
    if (error != 0) {
        call.FailedOnPath(MAKE_FOLDER, path, error);
    }
    RememberMakeDir(path, hostError);
    errno = hostError;
    return error;
}

// Delete (41h): a deleted file no longer counts as written.
uint16_t Int21Delete(const char* path) {
    Call call;
    ResolvedPath resolved;
    bool resolves = host::dos::Resolve(path, &resolved) == 0;
    uint16_t error = host::dos::service::Delete(path);
    if (error != 0) {
        call.FailedOnPath(DELETE, path, error);
    } else if (resolves) {
        host::ForgetWrittenFile(FoldedDosPath(host::dos::DosFullPath(resolved)));
    }
    return error;
}

// Get current drive (19h): cannot fail, but is a call like any other.
uint8_t Int21GetCurrentDrive() {
    Call call;
    return host::dos::service::GetCurrentDrive();
}

// Select drive (0Eh): a drive the machine lacks is named.
uint16_t Int21SetCurrentDrive(uint8_t drive) {
    Call call;
    uint16_t error = host::dos::service::SetCurrentDrive(drive);
    if (error != 0) {
        std::string path = drive < 26 ? std::string(1, static_cast<char>('A' + drive)) + ":" : "";
        call.FailedOnPath(SELECT_DRIVE, path.c_str(), error);
    }
    return error;
}

// Get current directory (47h).
uint16_t Int21GetCurrentDirectory(uint8_t drive, char* buffer64) {
    Call call;
    uint16_t error = host::dos::service::GetCurrentDirectory(drive, buffer64);
    if (error != 0) {
        std::string path =
            drive == 0 ? std::string() : std::string(1, static_cast<char>('A' + drive - 1)) + ":";
        call.FailedOnPath(GET_FOLDER, path.c_str(), error);
    }
    return error;
}

// Change directory (3Bh): the browser's way into a folder; its failure is named.
uint16_t Int21ChangeDirectory(const char* path) {
    Call call;
    uint16_t error = host::dos::service::ChangeDirectory(path);
    if (error != 0) {
        call.FailedOnPath(CHANGE_FOLDER, path, error);
    }
    return error;
}

// Find first (4Eh): finding nothing is an answer, not a failure.
uint16_t Int21FindFirst(const char* pattern, uint16_t attributes, DosFindData* data) {
    Call call;
    uint16_t error = host::dos::service::FindFirst(pattern, attributes, data);
    if (error != 0 && error != DOSERR_FILE_NOT_FOUND && error != DOSERR_NO_MORE_FILES) {
        call.FailedOnPath(LIST, pattern, error);
    }
    return error;
}

// Find next (4Fh): the end of a search is no failure.
uint16_t Int21FindNext(DosFindData* data) {
    Call call;
    return host::dos::service::FindNext(data);
}
