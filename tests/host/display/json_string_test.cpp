// The one JSON string writer: bytes that are not UTF-8 are escaped for the transcript and
// replaced for the batch report, and the output is valid UTF-8 either way.
#include <gtest/gtest.h>

#include "display/json_string.h"

namespace {

TEST(JsonStringWriter, StrayBytesEscapedOrReplaced) {
    struct Case {
        std::string in;
        std::string escaped;
        std::string replaced;
    } cases[] = {
        {"A\x85@\x7f"
         "B",
         "\"A\\u0085@\\u007fB\"", "\"A\xEF\xBF\xBD@\\u007fB\""},
        {"\xe8\xa7", "\"\\u00e8\\u00a7\"", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""}, // a cut sequence
        {"日本", "\"日本\"", "\"日本\""},
        {"q\"\\\n", "\"q\\\"\\\\\\n\"", "\"q\\\"\\\\\\n\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(host::JsonString(c.in), c.escaped);
        EXPECT_EQ(host::JsonString(c.in, host::StrayBytes::Replace), c.replaced);
        EXPECT_TRUE(host::IsValidUtf8(host::JsonString(c.in, host::StrayBytes::Replace)));
    }
}

TEST(JsonStringWriter, ValidUtf8) {
    EXPECT_TRUE(host::IsValidUtf8("plain, 日本, ﾃ"));
    EXPECT_TRUE(host::IsValidUtf8(""));
    EXPECT_FALSE(host::IsValidUtf8("A\x85"));
    EXPECT_FALSE(host::IsValidUtf8("\xC0\xAF")); // an overlong slash
    EXPECT_FALSE(host::IsValidUtf8("\xe6\x97")); // cut short
}

} // namespace
