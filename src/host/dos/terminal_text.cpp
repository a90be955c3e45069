#include "dos/terminal_text.h"

#include <cstdio>

namespace host {
namespace {

void AppendHex(std::string& out, unsigned value) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02x", value & 0xFF);
    out += code;
}

// The length of the valid UTF-8 sequence at text[at] (no overlong forms, no surrogates, nothing
// past U+10FFFF), 0 when there is none.
size_t SequenceLength(const std::string& text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned char lead = byte(0);
    size_t length = lead < 0x80   ? 1
                    : lead < 0xC2 ? 0
                    : lead < 0xE0 ? 2
                    : lead < 0xF0 ? 3
                    : lead < 0xF5 ? 4
                                  : 0;
    if (length == 0 || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    if ((lead == 0xE0 && byte(1) < 0xA0) || (lead == 0xED && byte(1) >= 0xA0) ||
        (lead == 0xF0 && byte(1) < 0x90) || (lead == 0xF4 && byte(1) >= 0x90)) {
        return 0;
    }
    return length;
}

} // namespace

std::string TerminalSafe(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t at = 0; at < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t length = SequenceLength(utf8, at);
        if (length == 0) {
            AppendHex(out, lead); // a stray byte; 0x9B alone is CSI on some terminals
            ++at;
        } else if (lead < 0x20 || lead == 0x7F) {
            AppendHex(out, lead);
            ++at;
        } else if (lead == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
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
