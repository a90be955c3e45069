// Batch mode's entry point: the program's passes over its own file with a policy instead of a
// user, and what they find told through a table of callbacks (BATCHMAIN in program.h).
#pragma once

#include "base/context.h"
#include "program.h"

// The member loop of one task, on a record with the configuration read: lists, tests, prints or
// extracts every member the policy selects, going on after a failed member as the policy says.
void RunMemberLoop(const BatchPolicy* policy, const BatchCallbacks* callbacks, u16 scanPassed,
                   BatchSummary* summary);
