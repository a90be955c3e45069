// GetFileTitle: the last component, refusals, and a buffer that is too small.
#include <gtest/gtest.h>

#include <cstring>

#include "win16.h"

namespace {

TEST(FileTitle, LastComponentRefusalsAndShortBuffers) {
    struct Case {
        const char* path;
        UINT size;
        int16_t result;
        const char* title; // what the buffer holds afterwards ("poison": untouched)
    };
    const Case cases[] = {
        {"C:\\DIR\\README.TXT", 13, 0, "README.TXT"},
        {"C:/DEST/SUB/FILE.DLL", 9, 0, "FILE.DLL"},
        {"D:NAME", 9, 0, "NAME"},
        {"PLAIN", 9, 0, "PLAIN"},
        {"C:\\DIR\\", 9, -1, "poison"},
        {"", 9, -1, "poison"},
        {"C:\\*.TXT", 9, -1, "poison"},
        {"C:\\LONGFILE.TXT", 9, 13, "LONGFILE"}, // the size needed; as much as fits
        {"C:\\\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC.TXT", 10, 15,
         "\x83\x74\x83\x40\x83\x43\x83\x8B"}, // a double-byte character is not split
        {"C:\\\x83\x5C"
         "A.TXT",
         9, 0,
         "\x83\x5C"
         "A.TXT"}, // 0x5C after a lead byte is no separator
        {"C:\\FILE.TXT", 0, 9, "poison"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        char title[32];
        std::strcpy(title, "poison");
        EXPECT_EQ(GetFileTitle(c.path, title, c.size), c.result);
        EXPECT_STREQ(title, c.title);
    }
}

} // namespace
