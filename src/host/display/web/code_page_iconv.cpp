// iconv for the web edition: the browser's C library converts no Windows code page, so the one
// the machine uses, CP932, is converted here, between it and UTF-8, from tables made at build
// time (tools/fontgen/cp932gen.py). Other conversions are not available in the page.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <strings.h>

#include "display/web/cp932_tables.h"

namespace {

using host::web::CodePair;
using host::web::CP932_DECODE;
using host::web::CP932_DECODE_COUNT;
using host::web::CP932_ENCODE;
using host::web::CP932_ENCODE_COUNT;

// The value itself is the iconv_t handed to the caller, so a descriptor owns no memory; neither
// value can be mistaken for the -1 that reports failure.
enum Direction : intptr_t { TO_UTF8 = 1, FROM_UTF8 = 2 };

// The whole name is compared, ignoring case, so a name with a suffix such as "CP932//TRANSLIT"
// does not match and iconv_open refuses it.
bool IsCp932(const char* name) {
    return strcasecmp(name, "CP932") == 0 || strcasecmp(name, "WINDOWS-31J") == 0;
}

bool IsUtf8(const char* name) {
    return strcasecmp(name, "UTF-8") == 0 || strcasecmp(name, "UTF8") == 0;
}

// The gap from 0xA0 to 0xDF matters: the half-width katakana there are single bytes and must not
// swallow the byte after them.
bool IsLead(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The code point of code (one byte, or lead << 8 | trail); -1 when it has none.
long Decode(uint16_t code) {
    if (code < 0x80) {
        return code;
    }
    const CodePair* end = CP932_DECODE + CP932_DECODE_COUNT;
    // The binary search needs the table sorted by code. It stops at the first entry not below the
    // code, which may be a different one, hence the equality test.
    const CodePair* it = std::lower_bound(CP932_DECODE, end, code,
                                          [](const CodePair& p, uint16_t c) { return p.code < c; });
    return it != end && it->code == code ? it->unicode : -1;
}

// The character stays 32 bits wide in the comparison, so one above 0xFFFF finds no entry instead
// of being cut down to match a wrong one.
long Encode(uint32_t ch) {
    if (ch < 0x80) {
        return static_cast<long>(ch);
    }
    const CodePair* end = CP932_ENCODE + CP932_ENCODE_COUNT;
    const CodePair* it = std::lower_bound(
        CP932_ENCODE, end, ch, [](const CodePair& p, uint32_t c) { return p.unicode < c; });
    return it != end && it->unicode == ch ? it->code : -1;
}

size_t Fail(int error) {
    errno = error;
    return static_cast<size_t>(-1);
}

// Pointers and counts move only after a whole character is written. On any failure they stand at
// the first unconverted character, so the caller can supply more input or room and call again.
size_t ToUtf8(char** in, size_t* inLeft, char** out, size_t* outLeft) {
    while (*inLeft > 0) {
        auto* bytes = reinterpret_cast<unsigned char*>(*in);
        size_t used = 1;
        uint16_t code = bytes[0];
        if (IsLead(bytes[0])) {
            if (*inLeft < 2) {
                return Fail(EINVAL);
            }
            // For example, 0x82 0xA0 becomes 0x82A0, which decodes to U+3042 and is written as E3
            // 81 82.
            code = static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
            used = 2;
        }
        long ch = Decode(code);
        if (ch < 0) {
            return Fail(EILSEQ);
        }
        char utf8[3];
        // Three bytes are enough because the table holds 16-bit characters.
        size_t length = ch < 0x80 ? 1 : ch < 0x800 ? 2 : 3;
        if (length == 1) {
            utf8[0] = static_cast<char>(ch);
        } else if (length == 2) {
            utf8[0] = static_cast<char>(0xC0 | (ch >> 6));
            utf8[1] = static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            utf8[0] = static_cast<char>(0xE0 | (ch >> 12));
            utf8[1] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            utf8[2] = static_cast<char>(0x80 | (ch & 0x3F));
        }
        if (*outLeft < length) {
            return Fail(E2BIG);
        }
        std::memcpy(*out, utf8, length);
        *out += length;
        *outLeft -= length;
        *in += used;
        *inLeft -= used;
    }
    return 0;
}

size_t FromUtf8(char** in, size_t* inLeft, char** out, size_t* outLeft) {
    while (*inLeft > 0) {
        auto* bytes = reinterpret_cast<unsigned char*>(*in);
        unsigned char lead = bytes[0];
        // The lead byte's high bits give the sequence length; 0 marks a stray continuation byte or
        // a lead of no known form.
        size_t length = lead < 0x80         ? 1
                        : (lead >> 5) == 6  ? 2
                        : (lead >> 4) == 14 ? 3
                        : (lead >> 3) == 30 ? 4
                                            : 0;
        if (length == 0) {
            return Fail(EILSEQ);
        }
        // A sequence cut off by the end of the input is EINVAL, not EILSEQ, so the caller can keep
        // the tail and join it to the next block.
        if (*inLeft < length) {
            return Fail(EINVAL);
        }
        // The mask drops the length bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For E3
        // 81 82 it leaves 3, and the loop shifts in 1 and 2 to make 0x3042.
        uint32_t ch = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            if ((bytes[k] & 0xC0) != 0x80) {
                return Fail(EILSEQ);
            }
            ch = ch << 6 | (bytes[k] & 0x3F);
        }
        long code = Encode(ch);
        if (code < 0) {
            return Fail(EILSEQ);
        }
        // A two-byte code has its lead in the high byte, so it is above 0xFF; half-width katakana
        // such as 0xB1 take one byte.
        size_t size = code > 0xFF ? 2 : 1;
        if (*outLeft < size) {
            return Fail(E2BIG);
        }
        if (size == 2) {
            (*out)[0] = static_cast<char>(code >> 8);
            (*out)[1] = static_cast<char>(code & 0xFF);
        } else {
            (*out)[0] = static_cast<char>(code);
        }
        *out += size;
        *outLeft -= size;
        *in += length;
        *inLeft -= length;
    }
    return 0;
}

} // namespace

extern "C" {

// The target comes first, as in the standard call. Only the two directions between CP932 and UTF-8
// open; even UTF-8 to UTF-8 gets EINVAL.
iconv_t iconv_open(const char* to, const char* from) {
    if (IsUtf8(to) && IsCp932(from)) {
        return reinterpret_cast<iconv_t>(TO_UTF8);
    }
    if (IsCp932(to) && IsUtf8(from)) {
        return reinterpret_cast<iconv_t>(FROM_UTF8);
    }
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
}

// Neither direction keeps a state between calls, so a reset (a null input) does nothing.
size_t iconv(iconv_t cd, char** in, size_t* inLeft, char** out, size_t* outLeft) {
    if (in == nullptr || *in == nullptr) {
        return 0;
    }
    // The descriptor must come from a successful iconv_open, since it is compared with one
    // direction only.
    return reinterpret_cast<intptr_t>(cd) == TO_UTF8 ? ToUtf8(in, inLeft, out, outLeft)
                                                     : FromUtf8(in, inLeft, out, outLeft);
}

int iconv_close(iconv_t) {
    return 0;
}

} // extern "C"
