// Separator scans over Shift-JIS text: a trail byte of 0x5C ('\') or 0x2F ('/') must never be taken
// for a separator, 0xFF always is one, and no scan may step past the terminator.
#include "paths/string_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 表 in Shift-JIS: lead 0x95, trail 0x5C.
const std::string HYO = "\x95\x5C";

TEST(IsLeadByte, RangesAreInclusiveAndStopBeforeFE) {
    struct Case {
        u8 byte;
        bool lead;
    } cases[] = {{0x7F, false}, {0x80, true},  {0x9F, true}, {0xA0, false}, {0xA5, false},
                 {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, true},  {0xFE, false},
                 {0xFF, false}, {'\\', false}, {0x00, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsLeadByte(c.byte), c.lead) << "byte 0x" << std::hex << int(c.byte);
    }
}

TEST(FindAnyOf, StepsOverDoubleByteCharactersWhole) {
    struct Case {
        const char* text;
        const char* set;
        int expected; // offset of the hit, -1 for none
    } cases[] = {
        {"A\x95\x5C\\B", "\\", 3}, // trail 0x5C skipped, the real '\' found
        {"\x95\x5C", "\\", -1},    // only a trail byte
        {"\x81\x2F/", "/", 2},     // trail 0x2F skipped
        {"\x80\\", "\\", -1},      // 0x80 is a lead byte: its trail is not looked at
        {"\xFE\\", "\\", 1},       // 0xFE is a single byte
        {"\xA5/", "/", 1},         // so is 0xA5
        {"ab\x81", "\\", -1},      // a lone lead byte before the terminator ends the scan
        {"a:b\\c", ":\\", 1},      // any byte of the set
        {"abc", "", -1},           // empty set
        {"\x81", "\x81", -1},      // a lead byte is never compared
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        char* hit = FindAnyOf(text.data(), c.set);
        int offset = hit == nullptr ? -1 : static_cast<int>(hit - text.data());
        EXPECT_EQ(offset, c.expected) << "text " << testing::PrintToString(c.text);
    }
}

TEST(FindAnyOf, LoneLeadByteDoesNotReadPastTheTerminator) {
    // A lead byte right before the terminator, followed in memory by a byte that would match.
    char buffer[] = {'a', '\x81', '\0', '\\', '\0'};
    EXPECT_EQ(FindAnyOf(buffer, "\\"), nullptr);
}

TEST(FileNamePart, FindsTheTailAfterTheLastBreak) {
    struct Case {
        std::string path;
        std::string tail;
    } cases[] = {
        {"C:\\DIR\\FILE.TXT", "FILE.TXT"},
        {"C:FILE.TXT", "FILE.TXT"},
        {"DIR/SUB\xFFNAME", "NAME"},
        {"DIR\\" + HYO + "X", HYO + "X"}, // trail 0x5C does not break
        {"DIR\\\x81/X", "\x81/X"},        // trail 0x2F does not break
        {"DIR\\SUB\\", ""},               // ends in a separator
        {"NAME", "NAME"},                 // no separator at all
        {"", ""},
    };
    for (Case& c : cases) {
        std::string path = c.path;
        EXPECT_EQ(std::string(FileNamePart(path.data())), c.tail)
            << "path " << testing::PrintToString(c.path);
    }
}

TEST(ConvertSeparators, ConvertsSingleByteSeparatorsOnly) {
    std::string text = "A\\B/C\xFF"
                       "D" +
                       HYO + "\x81/E:F\xFE\xA5";
    ConvertSeparators(text.data(), '/');
    EXPECT_EQ(text, "A/B/C/D" + HYO + "\x81/E:F\xFE\xA5");

    ConvertSeparators(text.data(), '\\');
    EXPECT_EQ(text, "A\\B\\C\\D" + HYO + "\x81/E:F\xFE\xA5");
}

TEST(ConvertSeparators, LoneLeadByteStopsAtTheTerminator) {
    char buffer[] = {'a', '/', '\x81', '\0', '/', '\0'};
    ConvertSeparators(buffer, '\\');
    EXPECT_EQ(buffer[1], '\\');
    EXPECT_EQ(buffer[4], '/') << "the byte behind the terminator was changed";
}

TEST(AppendSeparator, AppendsUnlessTheLastCharacterIsASeparator) {
    struct Case {
        std::string directory;
        std::string expected;
    } cases[] = {
        {"C:\\DEST", "C:\\DEST/"},    {"C:\\", "C:\\"}, {"C:/X/", "C:/X/"}, {"C:", "C:/"},
        {"D\xFF", "D\xFF/"},          // only '\' and '/' count here
        {"X" + HYO, "X" + HYO + "/"}, // a double-byte character ending in 0x5C
        {"X\x81/", "X\x81//"},        // one ending in 0x2F
    };
    for (Case& c : cases) {
        char buffer[32] = {};
        c.directory.copy(buffer, c.directory.size());
        AppendSeparator(buffer);
        EXPECT_EQ(std::string(buffer), c.expected)
            << "directory " << testing::PrintToString(c.directory);
    }
}

int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CompareN, ComparesUnsignedBytesUpToCount) {
    struct Case {
        const char* a;
        const char* b;
        u32 count;
        int sign;
    } cases[] = {
        {"%WORK%\\X", "%WORK%", 6, 0}, // a prefix match
        {"%WOR", "%WORK%", 6, -1},     // shorter string: its terminator compares as 0
        {"ABC", "ABC", 10, 0},         // equal strings shorter than count
        {"%work%", "%WORK%", 6, 1},    // case matters
        {"\xE0", "A", 1, 1},           // unsigned: 0xE0 is above 'A'
        {"ABX", "ABY", 2, 0},          // difference beyond count
        {"A", "B", 0, 0},              // count 0
        {"", "", 4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareN(c.a, c.b, c.count)), c.sign)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
    EXPECT_EQ(CompareN("\xE0", "A", 1), 0xE0 - 'A');
}

TEST(StripFileName, CutsTheLastComponent) {
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"C:\\WINDOWS\\SYSTEM\\NAME.DLL", "C:\\WINDOWS\\SYSTEM"},
        {"C:\\A.DLL", "C:\\"}, // the root keeps its backslash
        {"NAME.DLL", ""},      // no separator
        {"C:\\" + HYO + "\\A", "C:\\" + HYO},
        {"C:\\D" + HYO + "A", "C:\\"}, // the trail byte is not a separator
    };
    for (Case& c : cases) {
        std::string path = c.path;
        StripFileName(path.data());
        EXPECT_EQ(std::string(path.c_str()), c.expected)
            << "path " << testing::PrintToString(c.path);
    }
}

} // namespace
