// USER's string routines: formatting, comparison and the double-byte backward step.
#include "win16.h"

#include "fs/dos_names.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Formats text in the printf manner into a caller's buffer, compares strings, and steps back
// through or upper-cases text whose characters may take two bytes. wsprintf turns each
// conversion's argument into text, with FormatUnsigned for numbers, and AppendPadded fits it to
// the width. AnsiPrev and AnsiUpper both rely on IsLeadByte and must be given the start of a
// character. Nothing is kept between calls.
constexpr size_t WSPRINTF_LIMIT = 1024; // the Windows routine writes at most 1 KiB

using host::dos::IsLeadByte;

// The width is a minimum: longer text is never cut. Left alignment fills with spaces even when the
// pad is '0'.
void AppendPadded(std::string& out, const std::string& text, int width, bool leftAlign, char pad) {
    int fill = width - static_cast<int>(text.size());
    if (fill <= 0) {
        out += text;
        return;
    }
    if (leftAlign) {
        out += text;
        out.append(static_cast<size_t>(fill), ' ');
        return;
    }
    // The sign goes before the zeros: "-5" at width 4 becomes "-005", not "00-5".
    if (pad == '0' && !text.empty() && text[0] == '-') {
        out += '-';
        out.append(static_cast<size_t>(fill), '0');
        out.append(text, 1, std::string::npos);
        return;
    }
    out.append(static_cast<size_t>(fill), pad);
    out += text;
}

std::string FormatUnsigned(uint32_t value, unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    // The body runs once even for 0, which therefore gives "0" and not an empty string.
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value != 0);
    return text;
}

} // namespace

// Integer conversions take int arguments, or 32-bit ones with the 'l' prefix, as C passes them.
int16_t wsprintf(LPSTR buffer, LPCSTR format, ...) {
    std::string out;
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        bool leftAlign = false;
        char pad = ' ';
        for (; *p == '-' || *p == '0'; ++p) {
            if (*p == '-') {
                leftAlign = true;
            } else {
                pad = '0';
            }
        }
        int width = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            width = width * 10 + (*p - '0');
        }
        bool isLong = false;
        if (*p == 'l') {
            isLong = true;
            ++p;
        }
        std::string text;
        switch (*p) {
        case '%':
            text = "%";
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            text = s != nullptr ? s : "(null)";
            break;
        }
        case 'c':
            text = std::string(1, static_cast<char>(va_arg(args, int)));
            break;
        case 'd':
        case 'i': {
            // Without 'l' only the low 16 bits count, so 40000 prints as -25536. Negating as
            // unsigned keeps the lowest 32-bit value from overflowing.
            int32_t value =
                isLong ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
            text = value < 0 ? "-" + FormatUnsigned(0u - static_cast<uint32_t>(value), 10, false)
                             : FormatUnsigned(static_cast<uint32_t>(value), 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value =
                isLong ? va_arg(args, uint32_t) : static_cast<uint16_t>(va_arg(args, unsigned int));
            text = FormatUnsigned(value, *p == 'u' ? 10 : 16, *p == 'X');
            break;
        }
        case '\0':
            // Stepping back lets the loop's own ++p land on the terminator again; otherwise it
            // would read past the end of the format.
            --p; // a lone '%' at the end is dropped
            continue;
        default:
            // An unknown letter is printed without its '%' and takes no argument.
            text = std::string(1, *p);
            break;
        }
        AppendPadded(out, text, width, leftAlign, pad);
    }
    va_end(args);
    if (out.size() > WSPRINTF_LIMIT - 1) {
        out.resize(WSPRINTF_LIMIT - 1);
    }
    // The buffer is written only here, after every argument has been read, so a %s argument may be
    // the buffer itself. At most 1023 characters and the terminator are copied.
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return static_cast<int16_t>(out.size());
}

int16_t lstrcmp(LPCSTR a, LPCSTR b) {
    int result = std::strcmp(a, b);
    // Reduced to the sign before narrowing, since a cut-down int could turn into 0 or change sign.
    return static_cast<int16_t>(result < 0 ? -1 : result > 0 ? 1 : 0);
}

LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
    if (current <= start) {
        return const_cast<LPSTR>(start);
    }
    // Walk forward from the start: only that finds where the characters begin.
    const char* p = start;
    const char* previous = start;
    while (p < current) {
        previous = p;
        // A pair counts only if it ends by current. With a lead byte, its trail byte and 'B',
        // current at offset 3 gives 2, and current at 2 gives 0.
        if (IsLeadByte(static_cast<unsigned char>(*p)) && p + 1 < current && p[1] != '\0') {
            p += 2;
        } else {
            p += 1;
        }
    }
    return const_cast<LPSTR>(previous);
}

LPSTR AnsiUpper(LPSTR str) {
    for (char* p = str; *p != '\0'; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        // The trail byte is skipped because it may have the value of a lower-case letter. A lead
        // byte right before the terminator skips nothing, so the loop still sees the end.
        if (IsLeadByte(byte) && p[1] != '\0') {
            ++p;
        } else if (byte >= 'a' && byte <= 'z') {
            *p = static_cast<char>(byte - 'a' + 'A');
        }
    }
    return str;
}
