/*
 * Both functions walk the text one UTF-8 sequence at a time and treat a length of 0 from
 * Utf8SequenceLength as a byte that starts no valid sequence.
 */
#include "display/json_string.h"

#include "base/utf8.h"

#include <cstdio>

namespace host {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD"; // U+FFFD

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
