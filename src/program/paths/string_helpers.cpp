// Separator scans, environment lookup and name cutting on ANSI byte strings. Every forward scan
// steps over a double-byte character whole, so a trail byte of 0x5C or 0x2F is never a separator;
// a lead byte directly before the terminator counts as a character of its own and the scan stops
// at the terminator.
#include "paths/string_helpers.h"

namespace {

// The bytes that break a path for FileNamePart: drive colon and the three separators.
constexpr char NAME_BREAKS[] = {':', '\\', '/', '\xFF', '\0'};

bool IsSeparator(u8 byte) {
    return byte == '\\' || byte == '/' || byte == 0xFF;
}

// The start of the next character after p; never steps past the terminator.
char* NextChar(char* p) {
    if (IsLeadByte(static_cast<u8>(*p)) && p[1] != '\0') {
        return p + 2;
    }
    return p + 1;
}

u8 FoldAsciiCase(u8 byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<u8>(byte - 'a' + 'A') : byte;
}

} // namespace

bool IsLeadByte(u8 byte) {
    return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFD);
}

char* FindAnyOf(char* s, const char* set) {
    for (char* p = s; *p != '\0'; p = NextChar(p)) {
        if (IsLeadByte(static_cast<u8>(*p))) {
            continue;
        }
        for (const char* m = set; *m != '\0'; ++m) {
            if (*p == *m) {
                return p;
            }
        }
    }
    return nullptr;
}

char* FileNamePart(char* path) {
    char* name = path;
    for (char* hit = FindAnyOf(path, NAME_BREAKS); hit != nullptr;
         hit = FindAnyOf(hit + 1, NAME_BREAKS)) {
        name = hit + 1;
    }
    return name;
}

void ConvertSeparators(char* s, char separator) {
    for (char* p = s; *p != '\0'; p = NextChar(p)) {
        if (!IsLeadByte(static_cast<u8>(*p)) && IsSeparator(static_cast<u8>(*p))) {
            *p = separator;
        }
    }
}

void AppendSeparator(char* directory) {
    char* end = directory + lstrlen(directory);
    // AnsiPrev yields the start of the last character: a lead byte for a double-byte one, so its
    // trail byte is never mistaken for '\'.
    const char* last = AnsiPrev(directory, end);
    if (last < end && (*last == '\\' || *last == '/')) {
        return;
    }
    end[0] = '/';
    end[1] = '\0';
}

int CompareN(const char* a, const char* b, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        int ca = static_cast<u8>(a[i]);
        int cb = static_cast<u8>(b[i]);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

const char* GetEnvValue(const char* name) {
    const char* entry = GetDOSEnvironment();
    if (entry == nullptr) {
        return nullptr;
    }
    u16 nameLength = static_cast<u16>(lstrlen(name));
    while (*entry != '\0') {
        u16 i = 0;
        while (i < nameLength && entry[i] != '\0' &&
               FoldAsciiCase(static_cast<u8>(entry[i])) ==
                   FoldAsciiCase(static_cast<u8>(name[i]))) {
            ++i;
        }
        if (i == nameLength && entry[i] == '=') {
            return entry + i + 1;
        }
        entry += lstrlen(entry) + 1;
    }
    return nullptr;
}

void StripFileName(char* path) {
    char* p = FileNamePart(path);
    // Keep the backslash of a drive root ("C:\"), drop the one before a name elsewhere.
    if (p - path > 1 && p[-2] != ':') {
        --p;
    }
    *p = '\0';
}
