// Host names to the stored DOS 8.3 names.
#include <gtest/gtest.h>

#include "dos_names.h"

namespace build_tests {
namespace {

TEST(DosName83, Table) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The base is cut to eight bytes and the extension to three, after a split at the last dot:
    // "a.b.txt" has the base "a.b", stored as A_B. In the first Shift-JIS row seven letters and a
    // two-byte pair make nine bytes, so the whole pair goes and ABCDEFG is left.
    const Case cases[] = {
        {"readme.txt", "README.TXT"},
        {"LongFileName.text", "LONGFILE.TEX"},
        {"a.b.txt", "A_B.TXT"},
        {".profile", "_PROFILE"},
        {"my file.txt", "MY_FILE.TXT"},
        {"a*b?[c].d;e", "A_B__C_.D_E"},
        {"name.", "NAME"},
        {"con", "CON_"},
        {"Con.txt", "CON_.TXT"},
        {"console", "CONSOLE"},
        {"abcdefghij", "ABCDEFGH"},
        // Shift-JIS: a pair is never split, its trail byte is never upper-cased or replaced.
        {"abcdefg\x95\x5C.txt", "ABCDEFG.TXT"},
        {"\x95\x5C\x8E\xA6.txt", "\x95\x5C\x8E\xA6.TXT"},
        {"\x83\x61x", "\x83\x61X"},
        {"abc.\x95\x5C\x8E\xA6", "ABC.\x95\x5C"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qbuild::DosName83(c.in), c.out) << c.in;
    }
}

TEST(AnsiConversion, KanjiConvertsAndUnknownCharactersAreReplacedOrRefused) {
    EXPECT_EQ(qbuild::ToAnsi("\xE8\xA1\xA8\xE7\xA4\xBA"), "\x95\x5C\x8E\xA6"); // 表示
    EXPECT_EQ(qbuild::ToAnsi("caf\xC3\xA9"), std::nullopt);                    // é
    // One underscore stands for a whole character: the two UTF-8 bytes of é give a single "_", and
    // so does the stray byte 0xFF.
    EXPECT_EQ(qbuild::ToAnsiReplacing("caf\xC3\xA9.txt"), "caf_.txt");
    EXPECT_EQ(qbuild::ToAnsiReplacing("bad\xFFname"), "bad_name");
    EXPECT_EQ(qbuild::FromAnsi("\x95\x5C\x8E\xA6"), "\xE8\xA1\xA8\xE7\xA4\xBA");
}

} // namespace
} // namespace build_tests
