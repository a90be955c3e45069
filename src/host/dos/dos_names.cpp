/*
 * Cuts long names to 8.3 and compares names without splitting double-byte characters. Both short
 * forms go through one routine that divides the name at its last dot and cuts each side on its
 * own; they differ only in whether forbidden bytes become '_'. The test for a short name reuses
 * the plain cut and asks whether it changed anything. Nothing is kept between calls.
 */
#include "dos/dos_names.h"

#include <cstring>

namespace host::dos {
namespace {

constexpr size_t NAME_LIMIT = 8;
constexpr size_t EXTENSION_LIMIT = 3;

unsigned char Fold(unsigned char byte) {
    return static_cast<unsigned char>(FoldAscii(static_cast<char>(byte)));
}

bool IsForbidden(unsigned char byte) {
    return byte <= 0x20 || byte == 0xFF || std::strchr("\"*+,./:;<=>?[\\]|", byte) != nullptr;
}

// The first limit bytes of part; a lead byte whose trail would fall behind the limit is dropped.
std::string Cut(const std::string& part, size_t limit, bool sanitize) {
    std::string out;
    for (size_t i = 0; i < part.size() && out.size() < limit; ++i) {
        auto byte = static_cast<unsigned char>(part[i]);
        if (IsLeadByte(byte) && i + 1 < part.size()) {
            // With a limit of 8, seven bytes taken and a pair next, 7 + 2 is over the limit, so
            // the result ends at seven bytes.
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
    // Earlier dots belong to the base: "a.b.text" becomes "a.b.tex", or "a_b.tex" when sanitized.
    return Cut(name.substr(0, dot), NAME_LIMIT, sanitize) + "." +
           Cut(name.substr(dot + 1), EXTENSION_LIMIT, sanitize);
}

} // namespace

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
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

bool IsShortName(const std::string& name) {
    // The empty name and "." would equal their own cut, so they are ruled out first.
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    size_t dot = name.find('.');
    // "A.B.C" would come through the cut below unchanged, so a second dot has to be caught here.
    if (dot != name.rfind('.')) {
        return false;
    }
    return ShortForm(name) == name;
}

} // namespace host::dos
