// The one test of UTF-8 the host makes: for terminal-safe text, the transcript's strings, the
// pieces of a host name an alias is made of, and the graphical display's text.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

// The length of the valid UTF-8 sequence at text[at] (shortest form only, no surrogates,
// nothing past U+10FFFF), 0 when none starts there.
inline size_t Utf8SequenceLength(std::string_view text, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (at >= text.size()) {
        return 0;
    }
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

} // namespace host
