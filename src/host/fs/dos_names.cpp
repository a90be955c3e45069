#include "fs/dos_names.h"

#include "base/code_page.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace host::dos {
namespace {

constexpr size_t NAME_LIMIT = 8;
constexpr size_t EXTENSION_LIMIT = 3;

unsigned char Fold(unsigned char byte) {
    return static_cast<unsigned char>(FoldAscii(static_cast<char>(byte)));
}

// The bytes no DOS name holds, as a table: every name the host looks up or lists is checked.
constexpr std::array<bool, 256> FORBIDDEN = [] {
    std::array<bool, 256> table{};
    for (int byte = 0; byte <= 0x20; ++byte) {
        table[static_cast<size_t>(byte)] = true;
    }
    table[0xFF] = true;
    for (const char* c = "\"*+,./:;<=>?[\\]|"; *c != '\0'; ++c) {
        table[static_cast<unsigned char>(*c)] = true;
    }
    return table;
}();

bool IsForbidden(unsigned char byte) {
    return FORBIDDEN[byte];
}

// The first limit bytes of part; a lead byte whose trail would fall behind the limit is dropped.
std::string Cut(const std::string& part, size_t limit, bool sanitize) {
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < limit; ++i) {
        auto byte = static_cast<unsigned char>(part[i]);
        if (IsLeadByte(byte) && i + 1 < part.size()) {
            if (out.size() + 2 > limit) {
                break;
            }
            out += part[i];
            out += part[++i];
            continue;
        }
        out += sanitize && IsForbidden(byte) ? '_' : part[i];
    }
    return out;
}

std::string Shorten(const std::string& name, bool sanitize) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        return Cut(name, NAME_LIMIT, sanitize);
    }
    return Cut(name.substr(0, dot), NAME_LIMIT, sanitize) + "." +
           Cut(name.substr(dot + 1), EXTENSION_LIMIT, sanitize);
}

// Checks one part of a name: 1..limit bytes, none forbidden, double-byte characters whole.
bool IsValidPart(const std::string& part, size_t limit) {
    if (part.empty() || part.size() > limit) {
        return false;
    }
    for (size_t i = 0; i < part.size(); ++i) {
        auto byte = static_cast<unsigned char>(part[i]);
        if (IsLeadByte(byte)) {
            if (i + 1 >= part.size()) {
                return false;
            }
            ++i;
            continue;
        }
        if (IsForbidden(byte)) {
            return false;
        }
    }
    return true;
}

// The host text made valid for an alias, each character on its own: ASCII folded, blanks and
// dots dropped, forbidden bytes and characters without a code page form as '_'.
std::string MadeValid(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80) {
            ++i;
            if (byte == ' ' || byte == '.') {
                continue;
            }
            out += IsForbidden(byte) ? '_' : FoldAscii(static_cast<char>(byte));
            continue;
        }
        size_t length = std::max<size_t>(host::Utf8SequenceLength(utf8, i), 1);
        std::string character = utf8.substr(i, length);
        i += length;
        std::string ansi = host::Utf8ToAnsi(character);
        bool converts =
            !ansi.empty() && host::AnsiToUtf8(ansi) == character && IsValidPart(ansi, ansi.size());
        out += converts ? ansi : "_";
    }
    return out;
}

} // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (IsLeadByte(x) && i + 1 < a.size()) {
            // The trail byte may look like a letter; it is compared exactly.
            if (x != y || a[i + 1] != b[i + 1]) {
                return false;
            }
            ++i;
            continue;
        }
        if (Fold(x) != Fold(y)) {
            return false;
        }
    }
    return true;
}

std::string ShortForm(const std::string& name) {
    return Shorten(name, false);
}

std::string SanitizedShortForm(const std::string& name) {
    return Shorten(name, true);
}

std::string FoldName(const std::string& ansi) {
    std::string out = ansi;
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
            ++i; // the trail byte may look like a letter
            continue;
        }
        out[i] = FoldAscii(out[i]);
    }
    return out;
}

bool IsValidDosName(const std::string& ansi) {
    size_t dot = ansi.find('.');
    if (dot == std::string::npos) {
        return IsValidPart(ansi, NAME_LIMIT);
    }
    return IsValidPart(ansi.substr(0, dot), NAME_LIMIT) &&
           IsValidPart(ansi.substr(dot + 1), EXTENSION_LIMIT);
}

AliasStem AliasStemOf(const std::string& hostName) {
    size_t start = hostName.find_first_not_of('.');
    std::string name = start == std::string::npos ? std::string() : hostName.substr(start);
    size_t dot = name.rfind('.');
    AliasStem stem;
    stem.base = MadeValid(name.substr(0, dot));
    if (dot != std::string::npos) {
        stem.extension = Cut(MadeValid(name.substr(dot + 1)), EXTENSION_LIMIT, false);
    }
    if (stem.base.empty()) {
        stem.base = "_";
    }
    return stem;
}

std::string AliasName(const AliasStem& stem, unsigned number) {
    std::string tail = "~" + std::to_string(number);
    size_t room = NAME_LIMIT > tail.size() ? NAME_LIMIT - tail.size() : 1;
    std::string alias = Cut(stem.base, std::min<size_t>(room, 6), false) + tail;
    return stem.extension.empty() ? alias : alias + "." + stem.extension;
}

bool IsDeviceName(const std::string& ansi) {
    // Asked for every component of every path: compared in place, without a folded copy. No
    // device name holds a lead byte, so folding byte by byte cannot split a character here.
    std::string_view base = std::string_view(ansi).substr(0, ansi.find('.'));
    if (base.size() != 3 && base.size() != 4 && base.size() != 6) {
        return false;
    }
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4",
                                    "LPT1", "LPT2", "LPT3", "CLOCK$"}) {
        if (device.size() == base.size() &&
            std::equal(base.begin(), base.end(), device.begin(),
                       [](char a, char b) { return FoldAscii(a) == b; })) {
            return true;
        }
    }
    return false;
}

} // namespace host::dos
