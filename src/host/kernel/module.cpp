// KERNEL's view of the task: its module file, its environment and the Windows directories.
#include "win16.h"

#include "base/host_paths.h"
#include "fs/cached_directories.h"
#include "fs/drives.h"
#include "kernel/machine_state.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The drive that has the image's folder (a real path) as its root, mounted on the highest free
// letter below Z: with the access of the drive the image lies on; null when no letter is free.
const host::dos::Drive* ImageFolderDrive(const std::string& folder, bool readOnly) {
    for (const host::dos::Drive& drive : host::dos::Drives()) {
        if (drive.hostRoot == folder && drive.letter != 'C' && drive.letter != 'D') {
            return &drive;
        }
    }
    for (char letter = 'Y'; letter >= 'E'; --letter) {
        std::string error;
        if (host::dos::FindDrive(letter) == nullptr &&
            host::dos::MountDrive(letter, folder, readOnly, &error)) {
            return host::dos::FindDrive(letter);
        }
    }
    return nullptr;
}

// The image's DOS path: on D:, C: or Z: as the drives hold it; when that is longer than
// `limit` bytes (a deep host folder), on a drive of its own folder, where it is short. Empty
// when even that does not fit: a cut path could name another file.
std::string ImageDosPath(const std::string& image, size_t limit) {
    std::string dosPath = host::dos::DosPathOfHostPath(image);
    if (dosPath.size() <= limit || dosPath.empty()) {
        return dosPath;
    }
    std::string real = host::RealPath(image);
    if (real.empty()) {
        return {};
    }
    std::string folder = real.substr(0, std::max<size_t>(real.rfind('/'), 1));
    std::string name = host::dos::DosNameIn(folder, real.substr(real.rfind('/') + 1));
    if (3 + name.size() > limit) {
        return {};
    }
    const host::dos::Drive* onDrive = host::dos::FindDrive(dosPath[0]);
    const host::dos::Drive* own = ImageFolderDrive(folder, onDrive == nullptr || onDrive->readOnly);
    return own == nullptr ? std::string() : std::string(1, own->letter) + ":\\" + name;
}

// Copies text and its terminator when it fits; else writes nothing and returns the size needed.
UINT CopyDirectory(const char* text, LPSTR buffer, UINT size) {
    UINT length = static_cast<UINT>(std::strlen(text));
    if (buffer == nullptr || size < length + 1) {
        return static_cast<UINT>(length + 1);
    }
    std::memcpy(buffer, text, length + 1);
    return length;
}

} // namespace

// GetModuleFileName: the image's DOS path (on D: or C: when it lies there, else on Z:; when
// that does not fit in size - 1 bytes, on a drive mounted at the image's folder), always
// terminated and never cut; returns its length. 0 when there is no image.
int16_t GetModuleFileName(HINSTANCE, LPSTR fileName, int16_t size) {
    if (fileName == nullptr || size <= 0) {
        return 0;
    }
    const std::string& image = host::Machine().imagePath;
    std::string dosPath =
        image.empty() ? std::string() : ImageDosPath(image, static_cast<size_t>(size - 1));
    std::memcpy(fileName, dosPath.data(), dosPath.size());
    fileName[dosPath.size()] = '\0';
    return static_cast<int16_t>(dosPath.size());
}

// GetDOSEnvironment: the machine's own environment (kernel/environment.h), never the host's.
LPCSTR GetDOSEnvironment() {
    return host::Machine().environment.c_str();
}

// GetWindowsDirectory: the length copied, or the size needed (terminator included) when the
// buffer is too small, in which case nothing is written.
UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    return CopyDirectory(host::WINDOWS_DIRECTORY, buffer, size);
}

// GetSystemDirectory: as GetWindowsDirectory.
UINT GetSystemDirectory(LPSTR buffer, UINT size) {
    return CopyDirectory(host::SYSTEM_DIRECTORY, buffer, size);
}
