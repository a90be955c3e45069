#include "batch/member_select.h"

#include "paths/string_helpers.h"

namespace {

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes in the character that starts at s: 2 for a Shift-JIS lead byte with its trail, else 1.
u16 CharLength(const char* s) {
    return IsLeadByte(static_cast<u8>(s[0])) && s[1] != '\0' ? 2 : 1;
}

bool SameChar(const char* a, const char* b, u16 length) {
    if (length == 1) {
        return Folded(a[0]) == Folded(b[0]);
    }
    return a[0] == b[0] && a[1] == b[1];
}

} // namespace

u16 MatchesPattern(const char* pattern, const char* text) {
    // Greedy with one back-up point: the text position after the last '*' is retried one
    // character further on each mismatch, which is enough for patterns without classes.
    const char* starPattern = nullptr;
    const char* starText = nullptr;
    while (*text != '\0') {
        const u16 textLength = CharLength(text);
        if (*pattern == '*') {
            starPattern = ++pattern;
            starText = text;
            continue;
        }
        const u16 patternLength = *pattern == '\0' ? 0 : CharLength(pattern);
        if (*pattern == '?' ||
            (patternLength == textLength && SameChar(pattern, text, textLength))) {
            pattern += *pattern == '?' ? 1 : patternLength;
            text += textLength;
            continue;
        }
        if (starPattern == nullptr) {
            return 0;
        }
        starText += CharLength(starText);
        text = starText;
        pattern = starPattern;
    }
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0' ? 1 : 0;
}
