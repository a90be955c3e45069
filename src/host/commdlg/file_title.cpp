// GetFileTitle: the last component of a path.
#include "win16.h"

#include <cstring>

#include "fs/dos_names.h"

namespace {

using host::dos::IsLeadByte;

} // namespace

// 0 on success; -1 for a name without a last component (empty, ending in a separator) or with
// wildcards; else the size needed, with as much of the title as fits written and terminated
// (never splitting a double-byte character), so the buffer never holds garbage.
int16_t GetFileTitle(LPCSTR file, LPSTR title, UINT size) {
    if (file == nullptr) {
        return -1;
    }
    size_t length = std::strlen(file);
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        unsigned char byte = static_cast<unsigned char>(file[i]);
        if (IsLeadByte(byte) && i + 1 < length) {
            ++i;
        } else if (byte == '\\' || byte == '/' || byte == ':') {
            start = i + 1;
        } else if (byte == '*' || byte == '?') {
            return -1;
        }
    }
    size_t titleLength = length - start;
    if (titleLength == 0) {
        return -1;
    }
    if (titleLength + 1 <= static_cast<size_t>(size) && title != nullptr) {
        std::memcpy(title, file + start, titleLength + 1);
        return 0;
    }
    if (title != nullptr && size > 0) {
        size_t fit = 0;
        while (fit < titleLength) {
            bool pair =
                IsLeadByte(static_cast<unsigned char>(file[start + fit])) && fit + 1 < titleLength;
            size_t step = pair ? 2 : 1;
            if (fit + step > static_cast<size_t>(size) - 1) {
                break;
            }
            fit += step;
        }
        std::memcpy(title, file + start, fit);
        title[fit] = '\0';
    }
    return static_cast<int16_t>(titleLength + 1);
}
