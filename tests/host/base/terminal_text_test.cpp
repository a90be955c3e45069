// Text for the terminal and stderr: control characters from an archive are shown, not sent.
#include "base/terminal_text.h"

#include <gtest/gtest.h>

namespace {

// A C1 character is shown by its code point, so the two bytes C2 9B become one \x9b, the same text
// a stray byte 9B gives. Bytes that form no valid UTF-8 are escaped one by one.
TEST(TerminalSafe, ShowsEveryControlCharacterAndKeepsText) {
    struct Case {
        const char* what;
        // A std::string and not a C string, because one row starts with a NUL byte and passes its
        // length of 6.
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "Setup 1.0", "Setup 1.0"},
        {"title, clear and colour", "\x1b]0;owned\x07\x1b[2J\x1b[31mred",
         "\\x1b]0;owned\\x07\\x1b[2J\\x1b[31mred"},
        {"every C0 and DEL", std::string("\0\t\n\r\x1f\x7f", 6), "\\x00\\x09\\x0a\\x0d\\x1f\\x7f"},
        {"C1 as a character (CSI U+009B, NEL U+0085)",
         "a\xc2\x9b"
         "b\xc2\x85",
         "a\\x9bb\\x85"},
        {"stray bytes: a lone CSI byte, a cut sequence, an overlong slash",
         "\x9b"
         "1m \xe6\x97 \xc0\xaf",
         "\\x9b1m \\xe6\\x97 \\xc0\\xaf"},
        {"no-break space and CJK stay", "\xc2\xa0\xe6\x97\xa5\xe6\x9c\xac",
         "\xc2\xa0\xe6\x97\xa5\xe6\x9c\xac"},
        {"a surrogate encoded in UTF-8 is no text", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::TerminalSafe(c.in), c.out) << c.what;
    }
}

} // namespace
