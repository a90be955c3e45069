/*
 * Runs pairs of a path and a folder through host::IsAtOrBelow and compares the answers.
 */
#include "base/host_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(HostPathsTest, AtOrBelowGoesByWholeComponents) {
    struct Case {
        const char* path;
        const char* dir;
        bool expected;
    };
    // "/a/bc" starts with the text "/a/b" but is not below it; an empty folder contains nothing,
    // not even the empty path.
    const Case cases[] = {
        {"/a/b", "/a/b", true},   {"/a/b/c", "/a/b", true}, {"/a/bc", "/a/b", false},
        {"/a", "/a/b", false},    {"/x", "/", true},        {"/", "/", true},
        {"relative", "/", false}, {"/a/b", "", false},      {"", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::IsAtOrBelow(c.path, c.dir), c.expected) << c.path << " in " << c.dir;
    }
}

} // namespace
