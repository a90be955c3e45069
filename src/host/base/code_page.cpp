// Conversion between the DOS side's ANSI bytes and the host's UTF-8, through iconv. A byte that
// does not convert is copied as it is, so that no name or text ever loses a byte.
#include "base/code_page.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace host {
namespace {

constexpr const char DEFAULT_CODE_PAGE[] = "CP932";

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Converter = std::unique_ptr<void, IconvCloser>;

struct CodePage {
    std::string name;
    Converter toUtf8;
    Converter fromUtf8;
    bool asciiIdentity = false; // bytes 0x01-0x7F convert to themselves both ways
};

CodePage& Current() {
    static CodePage page;
    return page;
}

Converter Open(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return Converter();
    }
    return Converter(cd);
}

// Converts with the descriptor; where iconv finds an invalid or unconvertible sequence, the one
// byte at that spot is kept as it is and conversion resumes behind it.
std::string Convert(void* cd, const std::string& in) {
    auto* descriptor = static_cast<iconv_t>(cd);
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    char buffer[256];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t result = iconv(descriptor, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result != static_cast<size_t>(-1) || errno == E2BIG) {
            continue;
        }
        // EILSEQ or EINVAL (an incomplete sequence at the end): keep the byte.
        out += *inPtr;
        ++inPtr;
        --inLeft;
        iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

bool Load(const std::string& name) {
    Converter toUtf8 = Open("UTF-8", name.c_str());
    Converter fromUtf8 = Open(name.c_str(), "UTF-8");
    if (!toUtf8 || !fromUtf8) {
        return false;
    }
    CodePage& page = Current();
    page.name = name;
    page.toUtf8 = std::move(toUtf8);
    page.fromUtf8 = std::move(fromUtf8);
    page.asciiIdentity = false;
    std::string ascii;
    for (int byte = 1; byte < 0x80; ++byte) {
        ascii += static_cast<char>(byte);
    }
    page.asciiIdentity =
        Convert(page.toUtf8.get(), ascii) == ascii && Convert(page.fromUtf8.get(), ascii) == ascii;
    return true;
}

bool EnsureLoaded() {
    return Current().toUtf8 || Load(DEFAULT_CODE_PAGE);
}

bool IsAscii(const std::string& text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

} // namespace

bool SetCodePage(const std::string& name, std::string* error) {
    if (!Load(name)) {
        *error = "unknown code page '" + name + "'";
        return false;
    }
    return true;
}

std::string AnsiToUtf8(const std::string& ansi) {
    if (!EnsureLoaded() || (Current().asciiIdentity && IsAscii(ansi))) {
        return ansi;
    }
    return Convert(Current().toUtf8.get(), ansi);
}

std::string Utf8ToAnsi(const std::string& utf8) {
    if (!EnsureLoaded() || (Current().asciiIdentity && IsAscii(utf8))) {
        return utf8;
    }
    return Convert(Current().fromUtf8.get(), utf8);
}

} // namespace host
