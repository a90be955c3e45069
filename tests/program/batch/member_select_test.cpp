// DOS-style member patterns: '*' and '?', letters without regard to case, double-byte
// characters as one.
#include <gtest/gtest.h>

#include "batch/member_select.h"

namespace {

struct Case {
    const char* pattern;
    const char* text;
    bool matches;
};

TEST(MemberPatterns, StarQuestionAndCase) {
    const Case cases[] = {
        {"*.TXT", "README.TXT", true},
        {"*.txt", "SUB\\A.TXT", true}, // '*' crosses folders
        {"*.TXT", "README.DOC", false},
        {"?.TXT", "A.TXT", true},
        {"?.TXT", "AB.TXT", false},
        {"sub\\a.txt", "SUB\\A.TXT", true},
        {"SUB\\*", "SUB\\", true},
        {"*", "", true},
        {"", "A", false},
        {"A*B*C", "AXXBYYC", true},
        {"A*B*C", "AXXBYY", false},
        {"*A", "BANANA", true},
        {"**.TXT", "X.TXT", true},
        {"README.TXT", "README.TXT.BAK", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.text);
        EXPECT_EQ(MatchesPattern(c.pattern, c.text) != 0, c.matches);
    }
}

// A Shift-JIS character is one for '?', and its trail byte (here 0x5C, the backslash, and 0x61,
// a lower-case letter) is neither a separator nor folded.
TEST(MemberPatterns, DoubleByteCharactersCountAsOne) {
    const Case cases[] = {
        {"?.TXT", "\x95\x5C.TXT", true}, // 表.TXT
        {"??.TXT", "\x95\x5C.TXT", false},
        {"\x83\x61.TXT", "\x83\x61.TXT", true},  // a katakana whose trail byte is 'a'
        {"\x83\x41.TXT", "\x83\x61.TXT", false}, // 'a' is not folded to 'A' there
        {"*\\A.TXT",
         "\x95\x5C"
         "A.TXT",
         false}, // the trail byte is no separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(MatchesPattern(c.pattern, c.text) != 0, c.matches);
    }
}

} // namespace
