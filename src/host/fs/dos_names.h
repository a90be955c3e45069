// DOS names as the machine compares them: double-byte characters of the ANSI code page kept
// whole, ASCII letters folded, and the 8.3 forms a long host name answers to.
#pragma once

#include <string>
#include <string_view>

namespace host::dos {

// Lead bytes of a double-byte character, the same ranges the program steps over (Shift-JIS as
// the program counts them). The one test of the host: DOS names, the kernel's and USER's string
// routines, the common dialog and the edit control all step over a character whole by it. The
// conversion code page may be chosen by option; these rules do not change with it.
inline bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x80 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFD);
}
inline bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// ASCII letters to upper case; every other byte as it is.
inline char FoldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Equal when they differ only in the case of ASCII letters outside double-byte characters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// The name cut to 8 bytes before its last dot and 3 after it, double-byte characters never split.
std::string ShortForm(const std::string& name);
// ShortForm with the bytes DOS does not allow in a name replaced by '_' (blanks, extra dots, ...),
// as the program itself shortens names.
std::string SanitizedShortForm(const std::string& name);

// The name with ASCII letters folded to upper case, double-byte characters kept whole.
std::string FoldName(const std::string& ansi);
// True when the ANSI name is a name DOS itself could hold: 1-8 bytes, optionally a dot and 1-3
// bytes, no blank, no second dot, no forbidden byte, no lead byte without its trail.
bool IsValidDosName(const std::string& ansi);
// The parts of the alias of a host name (UTF-8) that is not a valid DOS name: the name made
// valid (blanks and dots dropped, characters DOS forbids or the code page lacks as '_', upper
// case) before its last dot, and the first three valid characters behind it.
struct AliasStem {
    std::string base;      // never empty ("_" when nothing valid is left)
    std::string extension; // at most 3 bytes, may be empty
};
AliasStem AliasStemOf(const std::string& hostName);
// "FOLDER~1", "ARCHIV~1.GZ": the stem's base cut so that base, '~' and N fit 8 bytes (at most 6
// bytes of it), double-byte characters never split.
std::string AliasName(const AliasStem& stem, unsigned number);
// True for CON, PRN, AUX, NUL, COM1-COM4, LPT1-LPT3 and CLOCK$, in any case and with any
// extension: names DOS keeps for its devices in every directory.
bool IsDeviceName(const std::string& ansi);
} // namespace host::dos
