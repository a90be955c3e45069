// The bit stream of a member's packed data, most significant bit first.
#pragma once

#include "startup/context.h"

// The next byte of inBuf, refilled with at most min(want, 4096) bytes when used up; -1 when the
// refill fails.
i16 NextInputByte(i16 handle, u32 want);
// Drops n (0 to 17) bits of the look-ahead and shifts n new ones in; zero bits past the member.
void ConsumeBits(u8 n);
// The next n (0 to 16) bits as a number, then consumed.
u16 TakeBits(u8 n);
