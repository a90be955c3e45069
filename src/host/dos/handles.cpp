#include "dos/handles.h"

#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/machine_tables.h"
#include "fs/dos_names.h"
#include "int21.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace host::dos {
namespace {

std::array<std::optional<OpenHandle>, MAX_OPEN_FILES>& Slots() {
    static std::array<std::optional<OpenHandle>, MAX_OPEN_FILES> slots;
    // Open handles hold host descriptors: the reset closes them rather than forgetting them.
    static const bool registered = (RegisterTableReset(CloseAllHandles), true);
    (void)registered;
    return slots;
}

// The folders must match byte for byte, only the last component ignores case: /d/A.TXT equals
// /d/a.txt, but /D/a.txt does not.
bool SameName(const std::string& a, const std::string& b) {
    size_t cutA = a.rfind('/');
    size_t cutB = b.rfind('/');
    return cutA == cutB && a.compare(0, cutA, b, 0, cutB) == 0 &&
           EqualsIgnoringCase(a.substr(cutA + 1), b.substr(cutB + 1));
}

void Discard(std::optional<OpenHandle>& slot) {
    DropFile(slot->created);
    close(slot->fd);
    slot.reset();
}

} // namespace

uint16_t AddHandle(OpenHandle open, uint16_t* handle) {
    auto& slots = Slots();
    for (uint16_t i = 0; i < MAX_OPEN_FILES; ++i) {
        if (!slots[i]) {
            slots[i] = std::move(open);
            *handle = static_cast<uint16_t>(FIRST_FILE_HANDLE + i);
            return 0;
        }
    }
    if (open.fd >= 0) {
        close(open.fd);
    }
    return DOSERR_TOO_MANY_OPEN_FILES;
}

uint16_t AddDiscardingHandle(uint16_t* handle) {
    OpenHandle sink;
    sink.canRead = true;
    sink.canWrite = true;
    sink.device = true;
    return AddHandle(std::move(sink), handle);
}

OpenHandle* FindHandle(uint16_t handle) {
    if (handle < FIRST_FILE_HANDLE || handle >= FIRST_FILE_HANDLE + MAX_OPEN_FILES) {
        return nullptr;
    }
    auto& slot = Slots()[handle - FIRST_FILE_HANDLE];
    // The pointer leads into the table itself, so it must not be used once the slot is emptied.
    return slot ? &*slot : nullptr;
}

void RemoveHandle(uint16_t handle) {
    if (FindHandle(handle) != nullptr) {
        Slots()[handle - FIRST_FILE_HANDLE].reset();
    }
}

bool WriteDeniedByAnOpenHandle(const std::string& hostPath) {
    struct stat target {};
    if (stat(hostPath.c_str(), &target) != 0) {
        return false;
    }
    for (const auto& slot : Slots()) {
        struct stat info {};
        // Device and inode identify the file, so another path or a hard link to it is denied as
        // well.
        if (slot && slot->deniesWrite && fstat(slot->fd, &info) == 0 &&
            info.st_dev == target.st_dev && info.st_ino == target.st_ino) {
            return true;
        }
    }
    return false;
}

std::string OpenFilePathFor(const std::string& hostPath) {
    // The latest create of a name wins, as its close is the last to rename.
    const OpenHandle* creating = nullptr;
    for (const auto& slot : Slots()) {
        if (slot && !slot->finalPath.empty() && SameName(slot->finalPath, hostPath)) {
            creating = &*slot;
        }
    }
    return creating != nullptr ? creating->hostPath : hostPath;
}

OpenHandle* CreatingHandleAt(const std::string& tempPath) {
    for (auto& slot : Slots()) {
        if (slot && !slot->finalPath.empty() && slot->hostPath == tempPath) {
            return &*slot;
        }
    }
    return nullptr;
}

void DiscardCreatedFiles() {
    for (auto& slot : Slots()) {
        if (slot && !slot->finalPath.empty()) {
            Discard(slot);
        }
    }
}

// The names another writer took, as they are few: a run of one's own sees none.
struct TakenNames {
    std::vector<std::string> paths;
};

const LastCommit& LastCommittedFile() {
    return MachineTable<LastCommit>();
}

bool TakeCommitFor(const char* dosPath, LastCommit* commit) {
    LastCommit& last = MachineTable<LastCommit>();
    if (last.taken || dosPath == nullptr) {
        return false;
    }
    last.taken = true;
    std::string_view dos = dosPath;
    std::string_view host = last.hostPath;
    dos.remove_prefix(std::min(dos.size(), dos.find_last_of("\\/:") + 1));
    host.remove_prefix(host.rfind('/') + 1);
    const bool same = !dos.empty() && EqualsIgnoringCase(dos, host);
    if (same) {
        *commit = last;
    }
    return same;
}

bool NameTakenByAnother(const std::string& hostPath) {
    const std::vector<std::string>& taken = MachineTable<TakenNames>().paths;
    return std::find(taken.begin(), taken.end(), hostPath) != taken.end();
}

void NoteCommit(const std::string& hostPath, int error, CommitResult result) {
    LastCommit& last = MachineTable<LastCommit>();
    last.hostPath = hostPath;
    last.error = error;
    last.nameTaken = result == CommitResult::NameTaken;
    last.taken = false;
    if (last.nameTaken) {
        MachineTable<TakenNames>().paths.push_back(hostPath);
        host::Note("kept", "kept " + host::HostPathForUser(hostPath) +
                               ": another writer made it while this run wrote it");
    }
}

void CloseAllHandles() {
    SettleReplacement(); // the program ended without deleting the last replaced file
    DiscardCreatedFiles();
    for (auto& slot : Slots()) {
        if (slot) {
            if (slot->fd >= 0) {
                close(slot->fd);
            }
            slot.reset();
        }
    }
}

} // namespace host::dos
