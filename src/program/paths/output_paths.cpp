// From a member name to the file to write: expansion and joining under the destination, the DOS
// 8.3 form of every component, the directories along the path and the short form for the dialog.
#include "paths/output_paths.h"

#include "base/member_fields.h"
#include "paths/dir_variables.h"
#include "paths/string_helpers.h"
#include "platform/files.h"

namespace {

constexpr u16 NAME_LIMIT = 8;
constexpr u16 EXTENSION_LIMIT = 3;
constexpr u16 TITLE_BUF_SIZE = 9; // a title of at most 8 bytes and its terminator
constexpr char ELLIPSIS[] = ".../";
constexpr u16 ELLIPSIS_LENGTH = 4;

// Bytes DOS does not allow in a name; each becomes '_'. The separators are among them, so no
// component can grow new ones here.
bool IsForbidden(u8 byte) {
    if (byte >= 0x01 && byte <= 0x20) {
        return true;
    }
    switch (byte) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '.':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
    case 0xFF:
        return true;
    default:
        return false;
    }
}

bool HasDrive(const char* path) {
    return path[0] != '\0' && path[1] == ':';
}

bool IsRootSeparator(char byte) {
    return byte == '\\' || byte == '/';
}

// The last byte equal to c before the terminator (a plain byte search); null when there is none.
char* FindLast(char* s, char c) {
    char* last = nullptr;
    for (char* p = s; *p != '\0'; ++p) {
        if (*p == c) {
            last = p;
        }
    }
    return last;
}

// Copies at most room - 1 bytes of src to dest and terminates; a double-byte character that would
// not fit whole is left out.
void CopyWholeChars(char* dest, const char* src, u16 room) {
    if (room == 0) {
        return;
    }
    u16 i = 0;
    while (src[i] != '\0') {
        u16 step = (IsLeadByte(static_cast<u8>(src[i])) && src[i + 1] != '\0') ? 2 : 1;
        if (i + step > room - 1) {
            break;
        }
        for (u16 j = 0; j < step; ++j) {
            dest[i + j] = src[i + j];
        }
        i = static_cast<u16>(i + step);
    }
    dest[i] = '\0';
}

} // namespace

u16 ComposeOutputPath(char* out, const char* destDir, char* memberName) {
    out[0] = '\0';
    if (ExpandDirVariable(memberName, MEMBER_NAME_ROOM, FileNamePart(memberName)) == 0) {
        return 0;
    }
    u32 nameLength = static_cast<u32>(lstrlen(memberName));
    u32 destLength = static_cast<u32>(lstrlen(destDir));
    if (HasDrive(memberName)) {
        // The name has its own drive; the destination plays no part.
        if (nameLength + 1 > OUT_PATH_SIZE) {
            return 0;
        }
        lstrcpy(out, memberName);
        return 1;
    }
    if (IsRootSeparator(memberName[0])) {
        // A root of the destination's drive, or of the current drive when it names none.
        u32 driveLength = HasDrive(destDir) ? 2 : 0;
        if (driveLength + nameLength + 1 > OUT_PATH_SIZE) {
            return 0;
        }
        lstrcpyn(out, destDir, static_cast<int16_t>(driveLength + 1));
        lstrcat(out, memberName);
        return 1;
    }
    // One byte for a separator that AppendSeparator may add.
    if (destLength + 1 + nameLength + 1 > OUT_PATH_SIZE) {
        return 0;
    }
    lstrcpy(out, destDir);
    bool bareDrive = destLength == 2 && destDir[1] == ':';
    if (destLength != 0 && !bareDrive) {
        AppendSeparator(out);
    }
    lstrcat(out, memberName);
    return 1;
}

char* SanitizeNamePart(char* part, u16 limit) {
    char* p = part;
    bool trailNext = false;
    for (u16 walked = 0; walked < limit && *p != '\0'; ++walked, ++p) {
        u8 byte = static_cast<u8>(*p);
        if (trailNext) {
            trailNext = false; // a trail byte passes whatever its value
        } else if (IsLeadByte(byte)) {
            trailNext = true;
        } else if (IsForbidden(byte)) {
            *p = '_';
        }
    }
    // A lead byte whose trail byte fell beyond the limit (or was the terminator) is dropped.
    if (trailNext) {
        --p;
    }
    *p = '\0';
    return p;
}

void SanitizeName83(char* component) {
    char* dot = FindLast(component, '.');
    if (dot == nullptr) {
        SanitizeNamePart(component, NAME_LIMIT);
        return;
    }
    *dot = '\0';
    char* nameEnd = SanitizeNamePart(component, NAME_LIMIT);
    char* extension = dot + 1;
    char* extensionEnd = SanitizeNamePart(extension, EXTENSION_LIMIT);
    // The extension moves down behind the new dot; nameEnd never lies behind the old dot.
    *nameEnd = '.';
    char* to = nameEnd + 1;
    for (char* from = extension; from <= extensionEnd; ++from, ++to) {
        *to = *from;
    }
}

void SanitizePath83(char* path) {
    char* from = path;
    if (*from == '/') {
        ++from;
    }
    // Components only ever shrink, so the rewritten path never overtakes the one being read.
    char* to = from;
    for (;;) {
        char* slash = nullptr;
        for (char* p = from; *p != '\0'; ++p) {
            if (*p == '/') {
                slash = p;
                break;
            }
        }
        if (slash != nullptr) {
            *slash = '\0';
        }
        SanitizeName83(from);
        u16 length = static_cast<u16>(lstrlen(from));
        for (u16 i = 0; i < length; ++i) {
            to[i] = from[i];
        }
        to += length;
        if (slash == nullptr) {
            *to = '\0';
            return;
        }
        *to++ = '/';
        from = slash + 1;
    }
}

u16 MakeDirectories(const char* path) {
    char prefix[MAKE_DIR_PREFIX_SIZE];
    for (u16 i = 0; path[i] != '\0'; ++i) {
        if (path[i] == '/') {
            if (i >= MAKE_DIR_PREFIX_SIZE) {
                return 0;
            }
            prefix[i] = '\0';
            // An existing directory, a bare drive or an empty prefix simply fails.
            DosMakeDir(prefix);
        }
        if (i < MAKE_DIR_PREFIX_SIZE) {
            prefix[i] = path[i];
        }
    }
    return 1;
}

void AbbreviatePath(char* out, const char* path, u16 width) {
    if (width == 0) {
        return;
    }
    if (static_cast<u32>(lstrlen(path)) < width) {
        lstrcpy(out, path);
        return;
    }
    char title[TITLE_BUF_SIZE];
    title[0] = '\0';
    const char* t = title;
    if (GetFileTitle(path, title, TITLE_BUF_SIZE) != 0) {
        // No title of at most 8 bytes: show the last component as it stands.
        t = FileNamePart(const_cast<char*>(path));
    }
    i32 k = static_cast<i32>(width) - lstrlen(t) - ELLIPSIS_LENGTH;
    if (k > 0) {
        lstrcpyn(out, path, static_cast<int16_t>(k));
        lstrcat(out, ELLIPSIS);
        lstrcat(out, t);
        return;
    }
    // A title too long for the width: as much of it as fits behind the ellipsis.
    CopyWholeChars(out, ELLIPSIS, width);
    if (width > ELLIPSIS_LENGTH + 1) {
        CopyWholeChars(out + ELLIPSIS_LENGTH, t, static_cast<u16>(width - ELLIPSIS_LENGTH));
    }
}
