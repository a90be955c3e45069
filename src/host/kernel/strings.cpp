// KERNEL's string routines on NUL-terminated bytes.
#include "win16.h"

#include <cstring>

LPSTR lstrcpy(LPSTR dest, LPCSTR src) {
    std::memmove(dest, src, std::strlen(src) + 1);
    return dest;
}

// Copies at most count - 1 bytes and always terminates; a count of 0 or less writes nothing.
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int16_t count) {
    if (count <= 0) {
        return dest;
    }
    size_t limit = static_cast<size_t>(count) - 1;
    size_t length = 0;
    while (length < limit && src[length] != '\0') {
        ++length;
    }
    std::memmove(dest, src, length);
    dest[length] = '\0';
    return dest;
}

LPSTR lstrcat(LPSTR dest, LPCSTR src) {
    std::memmove(dest + std::strlen(dest), src, std::strlen(src) + 1);
    return dest;
}

int16_t lstrlen(LPCSTR str) {
    return str == nullptr ? 0 : static_cast<int16_t>(std::strlen(str));
}
