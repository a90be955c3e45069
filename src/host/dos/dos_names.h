// DOS names as the machine compares them: double-byte characters of the ANSI code page kept
// whole, ASCII letters folded, and the 8.3 forms a long host name answers to.
#pragma once

#include <string>

namespace host::dos {

// Lead bytes of a double-byte character, the same ranges the program steps over (Shift-JIS as
// the program counts them). The one test of the host: DOS names, the kernel's and USER's string
// routines, the common dialog and the edit control all step over a character whole by it. The
// conversion code page may be chosen by option; these rules do not change with it.
inline bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFD);
}
// ASCII letters to upper case; every other byte as it is.
inline char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Equal when they differ only in the case of ASCII letters outside double-byte characters.
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
// The name cut to 8 bytes before its last dot and 3 after it, double-byte characters never split.
std::string ShortForm(const std::string& name);
// ShortForm with the bytes DOS does not allow in a name replaced by '_' (blanks, extra dots, ...),
// as the program itself shortens names.
std::string SanitizedShortForm(const std::string& name);
// True when the name is already a valid 8.3 name (at most 8 + dot + 3, one dot at most).
bool IsShortName(const std::string& name);
} // namespace host::dos
