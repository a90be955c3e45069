// KERNEL's OpenFile and _lclose: deleting a file, and searching for one along the Windows path.
#include "win16.h"

#include "dos/existing_paths.h"
#include "fs/dos_names.h"
#include "fs/drives.h"
#include "int21.h"
#include "kernel/machine_state.h"

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr UINT ACCESS_BITS = 0x0003;
constexpr size_t PATH_NAME_SIZE = sizeof(OFSTRUCT::szPathName);

bool HasDirectoryPart(const std::string& name) {
    if (name.size() >= 2 && name[1] == ':') {
        return true;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        auto byte = static_cast<unsigned char>(name[i]);
        if (host::dos::IsLeadByte(byte)) {
            ++i;
        } else if (byte == '\\' || byte == '/') {
            return true;
        }
    }
    return false;
}

std::string InDirectory(const std::string& directory, const std::string& name) {
    if (directory.empty() || directory.back() == '\\') {
        return directory + name;
    }
    return directory + "\\" + name;
}

// The directory part of the module's DOS path ("Z:\HOME\ME" for "Z:\HOME\ME\SETUP.EXE").
std::string ProgramDirectory() {
    char path[PATH_NAME_SIZE];
    GetModuleFileName(0, path, sizeof path);
    std::string text = path;
    size_t cut = text.rfind('\\');
    if (cut == std::string::npos) {
        return {};
    }
    return text.substr(0, cut == 2 ? 3 : cut);
}

// The full DOS path of an existing regular file, or empty (also when it would not fit).
std::string FindFile(const std::string& dosPath) {
    host::dos::ResolvedPath resolved;
    struct stat info {};
    if (host::dos::ResolveExisting(dosPath, &resolved, &info) != 0 || !S_ISREG(info.st_mode)) {
        return {};
    }
    std::string full = host::dos::DosFullPath(resolved);
    return full.size() < PATH_NAME_SIZE ? full : std::string();
}

void Report(OFSTRUCT* of, uint16_t error, const std::string& path) {
    of->cBytes = sizeof(OFSTRUCT);
    of->fFixedDisk = 1;
    of->nErrCode = error;
    std::memset(of->szPathName, 0, PATH_NAME_SIZE);
    path.copy(of->szPathName, PATH_NAME_SIZE - 1);
}

} // namespace

// OpenFile: OF_DELETE removes the file (1 on success); OF_SEARCH looks for a bare name in the
// current directory, the Windows directory, the system directory and the program's directory;
// OF_PARSE and OF_EXIST only report (result 0, no handle open); otherwise the file is opened and
// its DOS handle returned. szPathName receives the full DOS path; HFILE_ERROR when nothing is
// found or the operation fails, with the DOS error in nErrCode.
HFILE OpenFile(LPCSTR fileName, OFSTRUCT* reOpenBuff, UINT style) {
    if (fileName == nullptr || reOpenBuff == nullptr) {
        return HFILE_ERROR;
    }
    std::string name = fileName;
    if ((style & OF_DELETE) != 0) {
        std::string full = FindFile(name);
        uint16_t error = Int21Delete(fileName);
        Report(reOpenBuff, error, full);
        return error == 0 ? 1 : HFILE_ERROR;
    }

    std::vector<std::string> candidates;
    if ((style & OF_SEARCH) == 0 || HasDirectoryPart(name)) {
        candidates.push_back(name);
    } else {
        candidates = {name, InDirectory(host::WINDOWS_DIRECTORY, name),
                      InDirectory(host::SYSTEM_DIRECTORY, name)};
        std::string programDir = ProgramDirectory();
        if (!programDir.empty()) {
            candidates.push_back(InDirectory(programDir, name));
        }
    }
    std::string found;
    for (const std::string& candidate : candidates) {
        found = FindFile(candidate);
        if (!found.empty()) {
            break;
        }
    }
    if (found.empty()) {
        Report(reOpenBuff, DOSERR_FILE_NOT_FOUND, std::string());
        return HFILE_ERROR;
    }
    if ((style & (OF_PARSE | OF_EXIST)) != 0) {
        Report(reOpenBuff, 0, found);
        return 0;
    }
    uint16_t handle = 0;
    uint16_t error = Int21Open(found.c_str(), static_cast<uint8_t>(style & ACCESS_BITS), &handle);
    Report(reOpenBuff, error, found);
    return error == 0 ? static_cast<HFILE>(handle) : HFILE_ERROR;
}

// _lclose: closes a handle OpenFile opened; HFILE_ERROR for one that is not open (such as the
// 0 of OF_PARSE).
HFILE _lclose(HFILE hFile) {
    if (hFile < 0) {
        return HFILE_ERROR;
    }
    return Int21Close(static_cast<uint16_t>(hFile)) == 0 ? 0 : HFILE_ERROR;
}
