// DOS names for members: host names (UTF-8) turned into the ANSI code page of the target
// machine (CP932, Shift-JIS) and cut to the 8.3 form, upper case, that DOS can create.
// This is the builder's own code, not the host's: written apart on purpose, it is an independent
// check of the runtime's name handling (the tests extract what it stores with the runtime).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qbuild {

// Shift-JIS lead bytes as the runtime steps over them: its scans keep such a byte and the next
// one together.
inline bool IsLeadByte(unsigned char b) {
    return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFD);
}

// The text in CP932, or nothing when some character has no CP932 form (or the text is not
// UTF-8).
std::optional<std::string> ToAnsi(std::string_view utf8);

// As ToAnsi, but every character without a CP932 form (or byte that is not UTF-8) becomes '_'.
std::string ToAnsiReplacing(std::string_view utf8);

// The 8.3 form of one path component given in CP932: ASCII letters upper-cased, bytes that DOS
// names cannot hold replaced by '_', at most 8 bytes before the dot and 3 after it (the last dot
// of the name separates them), double-byte characters never split, and device names such as
// CON given a trailing '_'. The runtime's own 8.3 cut leaves such a name unchanged.
std::string DosName83(std::string_view component);

} // namespace qbuild

namespace qbuild {

// Whether the bytes are well-formed UTF-8.
bool IsUtf8(std::string_view text);

// CP932 bytes back in UTF-8, for messages; bytes that do not convert are shown as '?'.
std::string FromAnsi(std::string_view ansi);

} // namespace qbuild
