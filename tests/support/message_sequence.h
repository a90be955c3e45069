// Expected message orders as data: a table of the messages a window procedure should see, in
// order, each entry required or optional. Only messages named in the table are compared; the
// procedure may see any others in between.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "win16.h"

namespace testing_support {

struct ExpectedMessage {
    UINT message;
    bool optional = false; // may be missing from what was seen
};

// Whether `seen`, reduced to the messages the table names, begins with the table's entries in
// order (an optional entry may be absent). The failure names the first entry that did not come.
::testing::AssertionResult SeenInOrder(const std::vector<UINT>& seen,
                                       const std::vector<ExpectedMessage>& expected);

} // namespace testing_support
