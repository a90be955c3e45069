// The host's one test of UTF-8, at the edges of what is valid; the transcript's strings follow
// it (a surrogate or an overlong form is escaped byte by byte, never passed on as text).
#include "base/utf8.h"
#include "display/transcript.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, SequenceLengthAtTheEdgesOfValid) {
    const struct {
        const char* what;
        std::string text;
        size_t length;
    } cases[] = {
        {"ASCII", "A", 1},
        {"the first two-byte form", "\xc2\x80", 2},
        {"an overlong two-byte form", "\xc1\xbf", 0},
        {"the first three-byte form", "\xe0\xa0\x80", 3},
        {"an overlong three-byte form", "\xe0\x9f\xbf", 0},
        {"the last code point before the surrogates", "\xed\x9f\xbf", 3},
        {"a surrogate", "\xed\xa0\x80", 0},
        {"an overlong four-byte form", "\xf0\x8f\xbf\xbf", 0},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", 4},
        {"past U+10FFFF", "\xf4\x90\x80\x80", 0},
        {"a lead byte no form has", "\xf5\x80\x80\x80", 0},
        {"a continuation byte alone", "\x80", 0},
        {"a sequence cut short", "\xe6\x97", 0},
        {"a continuation that is not one", "\xe6\x41\x41", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(host::Utf8SequenceLength(c.text, 0), c.length) << c.what;
        const bool valid = c.length == c.text.size();
        EXPECT_EQ(host::JsonString(c.text) == "\"" + c.text + "\"", valid) << c.what;
    }
}

} // namespace
