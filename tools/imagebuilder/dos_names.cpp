/*
 * Converts names between UTF-8 and CP932 through iconv and cuts them to the 8.3 form. Each
 * conversion function makes its own Converter and decides what happens to a character that does
 * not convert: give up, or put a substitute in its place. DosName83 expects text that is already
 * CP932, splits it at the last real dot and has CutPart shorten and clean each half.
 */
#include "dos_names.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace qbuild {
namespace {

// One iconv conversion, the single place where the builder's names and texts change encoding.
class Converter {
  public:
    Converter(const char* to, const char* from)
        : cd_(iconv_open(to, from)), utf8Input_(std::string_view(from) == "UTF-8") {}
    ~Converter() {
        if (Ok()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts; on an unconvertible character calls onBad(out) and steps over that character
    // (one UTF-8 character, or one byte of any other input). Returns false when onBad returns
    // false.
    template <typename OnBad>
    bool Run(std::string_view in, std::string& out, OnBad onBad) {
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        std::array<char, 256> buffer;
        // Null buffers put the descriptor back in its initial state, so nothing is carried over
        // from an earlier run; the same is done after a bad character.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (left > 0) {
            char* dst = buffer.data();
            size_t room = buffer.size();
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer.data(), static_cast<size_t>(dst - buffer.data()));
            // E2BIG means only that the 256-byte buffer is full. Its contents are already saved,
            // and src and left have moved on, so the loop just continues.
            if (r != static_cast<size_t>(-1) || errno == E2BIG) {
                continue;
            }
            if (!onBad(out)) {
                return false;
            }
            // iconv leaves src at the character it rejected, so without this step the loop would
            // meet it again and never end.
            const size_t step = utf8Input_ ? Utf8Step(src, left) : 1;
            src += step;
            left -= step;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    }

  private:
    // Bytes of the UTF-8 character at src (one for a stray byte).
    static size_t Utf8Step(const char* src, size_t left) {
        size_t step = 1;
        if (static_cast<unsigned char>(*src) >= 0xC0) {
            while (step < left && step < 4 &&
                   (static_cast<unsigned char>(src[step]) & 0xC0) == 0x80) {
                ++step;
            }
        }
        return step;
    }

    iconv_t cd_;
    bool utf8Input_;
};

bool IsForbidden(unsigned char b) {
    static constexpr std::string_view FORBIDDEN = "\"*+,./:;<=>?[\\]|";
    return b <= 0x20 || b == 0xFF || FORBIDDEN.find(static_cast<char>(b)) != std::string_view::npos;
}

// One part (name or extension) cut to limit bytes, with forbidden bytes replaced.
std::string CutPart(std::string_view part, size_t limit) {
    std::string out;
    for (size_t i = 0; i < part.size();) {
        const auto b = static_cast<unsigned char>(part[i]);
        // A pair is copied untouched, since its second byte can have the value of a backslash or a
        // small letter. With 7 of 8 bytes used a pair no longer fits, and the part ends at 7.
        if (IsLeadByte(b) && i + 1 < part.size()) {
            if (out.size() + 2 > limit) {
                break;
            }
            out += part.substr(i, 2);
            i += 2;
            continue;
        }
        if (out.size() + 1 > limit) {
            break;
        }
        if (IsLeadByte(b)) { // a lead byte without its trail byte
            break;
        }
        // A dot inside a part is forbidden too, so a.b.c becomes A_B.C.
        char c = IsForbidden(b) ? '_' : static_cast<char>(b);
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        out += c;
        ++i;
    }
    return out;
}

bool IsDeviceName(const std::string& base) {
    static constexpr std::array<std::string_view, 11> DEVICES = {
        "CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    for (std::string_view d : DEVICES) {
        if (base == d) {
            return true;
        }
    }
    return false;
}

// Position of the last '.' that is a plain byte, not the trail byte of a double-byte character.
size_t LastDot(std::string_view name) {
    size_t dot = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(name[i]))) {
            ++i;
        } else if (name[i] == '.') {
            dot = i;
        }
    }
    return dot;
}

} // namespace

std::optional<std::string> ToAnsi(std::string_view utf8) {
    Converter c("CP932", "UTF-8");
    std::string out;
    if (!c.Ok() || !c.Run(utf8, out, [](std::string&) { return false; })) {
        return std::nullopt;
    }
    return out;
}

std::string ToAnsiReplacing(std::string_view utf8) {
    Converter c("CP932", "UTF-8");
    std::string out;
    if (!c.Ok()) {
        // Without a converter the replacement goes by bytes, so a three-byte character becomes
        // three underscores instead of one.
        for (char ch : utf8) {
            out += static_cast<unsigned char>(ch) < 0x80 ? ch : '_';
        }
        return out;
    }
    c.Run(utf8, out, [](std::string& o) {
        o += '_';
        return true;
    });
    return out;
}

std::string DosName83(std::string_view component) {
    size_t dot = LastDot(component);
    if (dot == 0) {
        dot = std::string_view::npos; // ".profile": no name before the dot, so no extension
    }
    // For example, longfilename.text gives LONGFILE.TEX, and .profile, taken whole, gives
    // _PROFILE. Different long names can give the same result.
    std::string base = CutPart(component.substr(0, dot), 8);
    const std::string ext =
        dot == std::string_view::npos ? std::string() : CutPart(component.substr(dot + 1), 3);
    if (base.empty()) {
        base.push_back('_');
    }
    // The test needs the upper-cased base without its extension: con.txt gives CON_.TXT. The
    // listed names have at most 4 bytes, so the added one stays within the limit of 8.
    if (IsDeviceName(base)) {
        base += '_';
    }
    // A name that ends in a dot has an empty extension and loses the dot: abc. becomes ABC.
    if (!ext.empty()) {
        base.push_back('.');
        base.append(ext);
    }
    return base;
}

} // namespace qbuild

namespace qbuild {

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: 0xE3 means 3, while a stray 0x80 gives 0
        // and fails. The length is checked against the end of the text before the following bytes
        // are read.
        const size_t n = b < 0x80           ? 1
                         : (b >> 5) == 0x6  ? 2
                         : (b >> 4) == 0xE  ? 3
                         : (b >> 3) == 0x1E ? 4
                                            : 0;
        if (n == 0 || i + n > text.size()) {
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

std::string FromAnsi(std::string_view ansi) {
    Converter c("UTF-8", "CP932");
    if (!c.Ok()) {
        // There is no failure result as in ToAnsi: without a converter the CP932 bytes come back
        // as they are.
        return std::string(ansi);
    }
    std::string out;
    c.Run(ansi, out, [](std::string& o) {
        o += '?';
        return true;
    });
    return out;
}

} // namespace qbuild
