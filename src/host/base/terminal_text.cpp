/*
 * Rewrites UTF-8 text for a terminal: control characters and stray bytes become visible \xNN
 * codes, and other sequences pass unchanged. A backslash is not escaped, so the result cannot be
 * turned back reliably.
 */
#include "base/terminal_text.h"

#include "base/utf8.h"

#include <cstdio>

namespace host {
namespace {

void AppendHex(std::string& out, unsigned value) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", value & 0xFF);
    out += code;
}

} // namespace

std::string TerminalSafe(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t length = Utf8SequenceLength(utf8, at);
        if (length == 0) {
            AppendHex(out, lead); // a stray byte; 0x9B alone is CSI on some terminals
            ++at;
        } else if (lead < 0x20 || lead == 0x7F) {
            AppendHex(out, lead);
            ++at;
        } else if (lead == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
            // The second byte equals the code point here: U+0085 is C2 85 and prints as \x85,
            // while U+00A0 (C2 A0) passes through.
            AppendHex(out, static_cast<unsigned char>(utf8[at + 1])); // C1: U+0080-U+009F
            at += 2;
        } else {
            out.append(utf8, at, length);
            at += length;
        }
    }
    return out;
}

} // namespace host
