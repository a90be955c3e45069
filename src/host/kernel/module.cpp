// KERNEL's view of the task: its module file, its environment and the Windows directories.
#include "win16.h"

#include "dos/drives.h"
#include "kernel/machine_state.h"

#include <cstring>
#include <string>

namespace {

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

// GetModuleFileName: the image's DOS path (on D: or C: when it lies there, else on Z:), cut to
// size - 1 bytes and always terminated; returns the bytes copied. 0 when there is no image.
int16_t GetModuleFileName(HINSTANCE, LPSTR fileName, int16_t size) {
    if (fileName == nullptr || size <= 0) {
        return 0;
    }
    const std::string& image = host::Machine().imagePath;
    std::string dosPath = image.empty() ? std::string() : host::dos::DosPathOfHostPath(image);
    size_t length = std::min(dosPath.size(), static_cast<size_t>(size - 1));
    std::memcpy(fileName, dosPath.data(), length);
    fileName[length] = '\0';
    return static_cast<int16_t>(length);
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
