// The leading directory variables of a default directory or a member name. The expansion is built
// in a 68-byte work buffer; a result that would not fit it or the path's own buffer is refused as a
// whole rather than cut, so a member never lands in a shortened, different directory.
#include "paths/dir_variables.h"

#include "paths/string_helpers.h"

namespace {

enum DirVariable : u8 {
    VAR_WORK,
    VAR_WINDIR,
    VAR_SYSTEMDIR,
    VAR_PROGRAMFILES,
    VAR_SEARCH,
    VAR_NONE
};

struct VariableName {
    const char* text;
    u16 length;
};

// Tested in this order; the name must stand at the very start, case and all.
constexpr VariableName VARIABLES[] = {
    {"%WORK%", 6}, {"%WinDir%", 8}, {"%SystemDir%", 11}, {"%ProgramFiles%", 14}, {"%Search%", 8},
};

// The environment variables that name the work directory, in the order they are tried.
constexpr const char* WORK_DIR_VARIABLES[] = {"TEMP", "TMP"};

// Copies value into buffer when it fits with its terminator; else leaves buffer empty.
u16 CopyIfFits(char* buffer, u16 size, const char* value) {
    if (static_cast<u32>(lstrlen(value)) + 1 > size) {
        buffer[0] = '\0';
        return 0;
    }
    lstrcpy(buffer, value);
    return 1;
}

// A directory query with the 66-byte size; the result is refused when the machine reports a longer
// one (the routine then returns the size it needs).
u16 QueryDir(UINT (*query)(LPSTR, UINT), char* buffer) {
    UINT length = query(buffer, DIR_QUERY_SIZE);
    if (length == 0 || length >= DIR_QUERY_SIZE) {
        buffer[0] = '\0';
        return 0;
    }
    return 1;
}

// The directory holding fileName as the machine's search finds it, else the system directory.
u16 SearchDir(const char* fileName, char* buffer) {
    OFSTRUCT found{};
    HFILE file = OpenFile(fileName, &found, OF_PARSE | OF_SEARCH);
    if (file == HFILE_ERROR) {
        return QueryDir(GetSystemDirectory, buffer);
    }
    _lclose(file);
    found.szPathName[sizeof found.szPathName - 1] = '\0';
    StripFileName(found.szPathName);
    return CopyIfFits(buffer, EXPAND_BUF_SIZE, found.szPathName);
}

// Puts the replacement of variable into buffer; 0 when it cannot be had within the buffer.
u16 Replacement(DirVariable variable, const char* fileName, char* buffer) {
    switch (variable) {
    case VAR_WORK:
        return GetWorkDir(buffer, EXPAND_BUF_SIZE);
    case VAR_WINDIR:
        return QueryDir(GetWindowsDirectory, buffer);
    case VAR_SYSTEMDIR:
        return QueryDir(GetSystemDirectory, buffer);
    case VAR_PROGRAMFILES:
        // The drive that holds Windows: its letter and colon, no backslash.
        if (QueryDir(GetWindowsDirectory, buffer) == 0) {
            return 0;
        }
        if (lstrlen(buffer) > 2) {
            buffer[2] = '\0';
        }
        return 1;
    case VAR_SEARCH:
        return SearchDir(fileName, buffer);
    case VAR_NONE:
        break;
    }
    buffer[0] = '\0';
    return 1;
}

} // namespace

u16 GetWorkDir(char* buffer, u16 size) {
    for (const char* name : WORK_DIR_VARIABLES) {
        const char* value = GetEnvValue(name);
        if (value != nullptr && value[0] != '\0') {
            return CopyIfFits(buffer, size, value);
        }
    }
    // The root of the system drive: drive letter, colon, backslash.
    UINT length = GetSystemDirectory(buffer, size);
    if (length == 0 || length >= size) {
        buffer[0] = '\0';
        return 0;
    }
    if (length > 3) {
        buffer[3] = '\0';
    }
    return 1;
}

u16 ExpandDirVariable(char* path, u16 pathSize, const char* fileName) {
    char work[EXPAND_BUF_SIZE];
    work[0] = '\0';
    u16 skip = 0;
    DirVariable variable = VAR_NONE;
    for (u16 i = 0; i < VAR_NONE; ++i) {
        if (CompareN(path, VARIABLES[i].text, VARIABLES[i].length) == 0) {
            variable = static_cast<DirVariable>(i);
            break;
        }
    }
    // "%Search%" without a file name to look for is plain text.
    if (variable == VAR_SEARCH && fileName[0] == '\0') {
        variable = VAR_NONE;
    }
    if (variable != VAR_NONE) {
        if (Replacement(variable, fileName, work) == 0) {
            return 0;
        }
        skip = VARIABLES[variable].length;
    }
    // The rest follows the replacement as it stands: no separator is added or removed.
    const char* rest = path + skip;
    u32 needed = static_cast<u32>(lstrlen(work)) + static_cast<u32>(lstrlen(rest)) + 1;
    if (needed > EXPAND_BUF_SIZE || needed > pathSize) {
        return 0;
    }
    lstrcat(work, rest);
    lstrcpy(path, work);
    ConvertSeparators(path, '\\');
    return 1;
}
