// Rebuilding a member in the sliding window, and copying a stored one.
#pragma once

#include "startup/context.h"

void DecodeMember();
void CopyStored(u32 size);
