// Rebuilding a member in the sliding window, and copying a stored one.
#pragma once

#include "base/context.h"

void DecodeMember();
void CopyStored(u32 size);
// Decodes the current member's data (stored or compressed) from the archive position into the
// sink: the CRC starts at 0 and the input buffer empty. The one way every caller decodes a member.
// A read that fails, a table the data cannot form or a write that fails stops the member and is
// returned (the caller shows the box and ends the pass); nothing is written after it.
DecodeStatus DecodeMemberData();

// The decoder's one way out to the user interface. After each block it writes to a file (not
// for the notice, which goes to memory) the decoder calls the hook with the member's bytes done
// so far and its size. The main dialog sets it to its progress report before the extract pass;
// while it is null nothing is reported. The decoder knows nothing about what the hook does.
using ProgressHook = void (*)(u32 done, u32 total);
extern ProgressHook progressHook;
