/*
 * Checks a message log against a table in two passes. The log is first cut down to the messages
 * the table names, then a single cursor moves through that shorter list as the table's entries are
 * taken in turn.
 */
#include "support/message_sequence.h"

#include <algorithm>
#include <sstream>

namespace testing_support {

::testing::AssertionResult SeenInOrder(const std::vector<UINT>& seen,
                                       const std::vector<ExpectedMessage>& expected) {
    std::vector<UINT> named;
    for (UINT message : seen) {
        const bool listed =
            std::any_of(expected.begin(), expected.end(), [message](const ExpectedMessage& entry) {
                return entry.message == message;
            });
        if (listed) {
            named.push_back(message);
        }
    }
    size_t at = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        if (at < named.size() && named[at] == expected[i].message) {
            ++at;
            continue;
        }
        // The cursor stays put here: for table 1, 2 (optional), 3 and seen 1, 9, 3, entry 2 is
        // passed over and 3 still matches.
        if (expected[i].optional) {
            continue;
        }
        std::ostringstream why;
        why << "entry " << i << " (message 0x" << std::hex << expected[i].message << ") expected";
        if (at < named.size()) {
            why << ", saw 0x" << named[at];
        } else {
            why << ", but the messages ended";
        }
        return ::testing::AssertionFailure() << why.str();
    }
    return ::testing::AssertionSuccess();
}

} // namespace testing_support
