#include "display/json_string.h"

#include <cstdio>

namespace host {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD

// The length of the valid UTF-8 sequence at text[at], 0 when there is none.
size_t Utf8SequenceLength(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    if (length == 0 || (length == 2 && lead < 0xC2) || at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

void AppendEscape(std::string& out, unsigned char byte) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", byte);
    out += code;
}

} // namespace

std::string JsonString(const std::string& utf8, StrayBytes stray) {
    std::string out = "\"";
    for (size_t i = 0; i < utf8.size();) {
        unsigned char byte = static_cast<unsigned char>(utf8[i]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            ++i;
        } else if (byte == '\n') {
            out += "\\n";
            ++i;
        } else if (byte == '\r') {
            out += "\\r";
            ++i;
        } else if (byte == '\t') {
            out += "\\t";
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, byte);
            ++i;
        } else if (size_t length = Utf8SequenceLength(utf8, i); length != 0) {
            out.append(utf8, i, length);
            i += length;
        } else {
            if (stray == StrayBytes::Replace) {
                out += REPLACEMENT;
            } else {
                AppendEscape(out, byte);
            }
            ++i;
        }
    }
    return out + "\"";
}

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

} // namespace host
