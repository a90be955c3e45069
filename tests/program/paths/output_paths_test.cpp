// Composition of output paths and the 8.3 rules, on names without directory variables (those need a
// machine and are tested with one).
#include "paths/output_paths.h"

#include "engine/member_header.h"
#include "paths/dir_variables.h"
#include "paths/string_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const std::string HYO = "\x95\x5C"; // a double-byte character with trail byte 0x5C
constexpr size_t LONGEST_EXPANSION = EXPAND_BUF_SIZE - 1;

std::string Name83(const std::string& component) {
    char buffer[64] = {};
    component.copy(buffer, sizeof buffer - 1);
    SanitizeName83(buffer);
    return buffer;
}

std::string Path83(const std::string& path) {
    char buffer[256] = {};
    path.copy(buffer, sizeof buffer - 1);
    SanitizePath83(buffer);
    return buffer;
}

// A member name as the header holds it in place, with the room the header buffer leaves it.
struct NameBuffer {
    explicit NameBuffer(const std::string& name) { name.copy(bytes, sizeof bytes - 1); }
    char bytes[MEMBER_NAME_ROOM] = {};
};

// What the member output makes of a destination and a name: compose, '/' everywhere, 8.3.
std::string OutputPathFor(const std::string& dest, const std::string& member) {
    NameBuffer name(member);
    char out[OUT_PATH_SIZE];
    std::memset(out, '#', sizeof out);
    if (ComposeOutputPath(out, dest.c_str(), name.bytes) == 0) {
        return "<refused>";
    }
    ConvertSeparators(out, '/');
    SanitizePath83(out[0] != '\0' && out[1] == ':' ? out + 2 : out);
    return out;
}

TEST(SanitizeName83, CutsToEightDotThreeAndReplacesForbiddenBytes) {
    struct Case {
        std::string name;
        std::string expected;
    } cases[] = {
        {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
        {"A.B.TXT", "A_B.TXT"}, // only the last dot stays a dot
        {".PROFILE", ".PRO"},
        {"NAME.", "NAME."},
        {"MY FILE.TXT", "MY_FILE.TXT"},
        {"a*b?.c", "a_b_.c"},
        {"ABCDEFGHIJK", "ABCDEFGH"},
        {"README", "README"},
        {"\"*+,:;<=>.?[\\]|", "________.___"},
        {"A\x01\x1F\x20\xFF"
         "B",
         "A____B"},
        {"a\x7F\xA0\xDF\xFE", "a\x7F\xA0\xDF\xFE"}, // allowed, 0xFE a single byte
        {"ABCDEFG\x88\x9F.TXT", "ABCDEFG.TXT"},     // a double-byte character is never split
        {"ABCDEF\x88\x9F.TXT", "ABCDEF\x88\x9F.TXT"},
        {"AB" + HYO + "C.T" + HYO, "AB" + HYO + "C.T" + HYO}, // trail 0x5C passes unchanged
        {"AB.TX" + HYO, "AB.TX"}, // the lead byte is the third byte: its trail would be fourth
        {"X.\x81", "X."},         // a lone lead byte at the end is dropped
        {"..", "_."},             // no component can name the parent directory
        {".", "."},
        {"", ""},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Name83(c.name), c.expected) << "name " << testing::PrintToString(c.name);
    }
}

TEST(SanitizeNamePart, ReturnsTheNewTerminator) {
    char buffer[] = "ABCDEFGHIJ";
    char* end = SanitizeNamePart(buffer, 8);
    EXPECT_EQ(end, buffer + 8);
    EXPECT_EQ(*end, '\0');

    char lead[] = "AB\x81";
    EXPECT_EQ(SanitizeNamePart(lead, 8), lead + 2);

    char limited[] = "A\x81\x40Z";
    EXPECT_EQ(SanitizeNamePart(limited, 2), limited + 1); // the trail would fall beyond the limit
    EXPECT_STREQ(limited, "A");
}

TEST(SanitizePath83, RewritesEveryComponentInPlace) {
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"/DEST/DOCS/README.TXT", "/DEST/DOCS/README.TXT"},
        {"/PROGRAMS/MYAPPLICATION/SUB/A.TXT", "/PROGRAMS/MYAPPLIC/SUB/A.TXT"},
        {"DIR/SUB/", "DIR/SUB/"},
        {"A//B", "A//B"}, // empty components stay
        {"/", "/"},
        {"", ""},
        {"../../ETC/PASSWD", "_./_./ETC/PASSWD"},
        {"LONGDIRECTORY.NAME.X/LONGFILENAME.TEXT", "LONGDIRE.X/LONGFILE.TEX"},
        {"D" + HYO + "/F", "D" + HYO + "/F"},
        {"\x81/A", "/A"}, // a component of a lone lead byte becomes empty
    };
    for (Case& c : cases) {
        EXPECT_EQ(Path83(c.path), c.expected) << "path " << testing::PrintToString(c.path);
    }
}

TEST(ComposeOutputPath, JoinsUnderTheDestinationOrTheNamesOwnRoot) {
    struct Case {
        std::string dest;
        std::string member;
        std::string expected;
    } cases[] = {
        {"C:\\DEST", "DOCS\\README.TXT", "C:/DEST/DOCS/README.TXT"},
        {"C:\\", "A.TXT", "C:/A.TXT"},
        {"C:", "A.TXT", "C:A.TXT"},
        {"", "A.TXT", "A.TXT"},
        {"D:\\X", "\\ROOT\\A.TXT", "D:/ROOT/A.TXT"},
        {"\\X", "\\ROOT\\A.TXT", "/ROOT/A.TXT"},
        {"D:\\X", "/ROOT/A.TXT", "D:/ROOT/A.TXT"},
        {"C:\\DEST", "E:\\A.TXT", "E:/A.TXT"},
        {"C:\\PROGRAMS\\MYAPPLICATION", "SUB\\A.TXT", "C:/PROGRAMS/MYAPPLIC/SUB/A.TXT"},
        {"C:\\DEST", "DIR\\SUB\\", "C:/DEST/DIR/SUB/"},
        {"C:\\DEST",
         "A\xFF"
         "B/C",
         "C:/DEST/A/B/C"},
        {"C:\\DEST", "A\\" + HYO + "\\B", "C:/DEST/A/" + HYO + "/B"},
        {"C:\\DEST", "..\\..\\X", "C:/DEST/_./_./X"},
        {"C:\\DEST", "A\\%WinDir%", "C:/DEST/A/%WinDir%"}, // a variable after a component is text
        {"C:\\DEST", "%windir%\\A", "C:/DEST/%windir%/A"}, // so is one in another case
        {"C:/DEST/", "A", "C:/DEST/A"},
    };
    for (Case& c : cases) {
        EXPECT_EQ(OutputPathFor(c.dest, c.member), c.expected)
            << "dest " << testing::PrintToString(c.dest) << " member "
            << testing::PrintToString(c.member);
    }
}

TEST(ComposeOutputPath, RefusesANameTooLongForTheExpansionBuffer) {
    std::string fits(LONGEST_EXPANSION, 'A');
    EXPECT_EQ(OutputPathFor("C:\\DEST", fits), "C:/DEST/AAAAAAAA");

    NameBuffer name(fits + "A");
    char out[OUT_PATH_SIZE] = "previous";
    EXPECT_EQ(ComposeOutputPath(out, "C:\\DEST", name.bytes), 0);
    EXPECT_STREQ(out, "") << "a refused path must not be used half-made";
    EXPECT_EQ(std::string(name.bytes), fits + "A") << "the name is left as it was";
}

TEST(ComposeOutputPath, LongestDestinationAndNameStillFit) {
    std::string dest = "C:\\" + std::string(62, 'D'); // 65 bytes, the most destDir holds
    std::string member(LONGEST_EXPANSION, 'M');
    NameBuffer name(member);
    char out[OUT_PATH_SIZE];
    ASSERT_EQ(ComposeOutputPath(out, dest.c_str(), name.bytes), 1);
    EXPECT_EQ(std::string(out), dest + "/" + member);
}

TEST(AbbreviatePath, LongPathsEndWithTheTitleAndStayWithinTheWidth) {
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:/WINDOWS/SYSTEM/SUBDI/FILE.DL", "C:/WINDOWS/SYSTEM/SUBDI/FILE.DL"},   // 31 bytes: whole
        {"C:/WINDOWS/SYSTEM/SUBDIR/FILE.DLL", "C:/WINDOWS/SYSTEM/S.../FILE.DLL"}, // 33 bytes
        {"C:/WINDOWS/SYSTEM/SUBDIR/FILE.DL", "C:/WINDOWS/SYSTEM/SU.../FILE.DL"},  // exactly 32
        // A title longer than 8 bytes is shown whole while it leaves room for the ellipsis.
        {"C:/WINDOWS/SYSTEM/SUBDIR/LONGNAME.DLL", "C:/WINDOWS/SYST.../LONGNAME.DLL"},
        // One too long for the width is cut behind the ellipsis.
        {"C:/" + std::string(40, 'T'), ".../" + std::string(27, 'T')},
        {"C:/" + std::string(26, 'T') + "\x81\x40" + std::string(10, 'T'),
         ".../" + std::string(26, 'T')}, // never half a character
        // A directory path ends in '/': nothing follows the ellipsis.
        {"D:/OUT/DEEP/PATH/LONGDIRE/MORE/", "D:/OUT/DEEP/PATH/LONGDIRE/MORE/"},
        {"D:/OUT/DEEP/PATH/LONGDIRE/MORE/X/", "D:/OUT/DEEP/PATH/LONGDIRE/M.../"},
    };
    for (const Case& c : cases) {
        char out[DISPLAY_WIDTH + 8];
        std::memset(out, '#', sizeof out);
        AbbreviatePath(out, c.path.c_str(), DISPLAY_WIDTH);
        EXPECT_EQ(std::string(out), c.expected) << "path " << c.path;
        EXPECT_LT(std::strlen(out), size_t{DISPLAY_WIDTH});
        for (size_t i = DISPLAY_WIDTH; i < sizeof out; ++i) {
            EXPECT_EQ(out[i], '#') << "wrote past the width for " << c.path;
        }
    }
}

} // namespace
