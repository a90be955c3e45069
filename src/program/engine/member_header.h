// The level-0 member header, held as read in ctx->header and read in place.
#pragma once

#include "base/context.h"
#include "base/member_fields.h"

enum HeaderResult : u8 { HEADER_MEMBER, HEADER_END, HEADER_BAD };

// Reads and validates the next header at the archive's position, counting it in memberIndex; on
// HEADER_MEMBER headerCrc and dataStart are set, the name is terminated in place and the file
// stands at the member's data. HEADER_BAD has been reported already; so is a stored member whose
// packed size differs from its size.
HeaderResult ReadMemberHeader();
// The 8-bit sum of the headerSize bytes from offset 2 of a header whose byte 0 is its size.
u8 HeaderChecksum(const u8* header);
// Where the current member's data ends, worked out in 64 bits from its start (dataStart); 1 when
// that end lies within the file, 0 after a reported error ("A part of data is lost" when it lies
// past the end). Nothing is read.
u16 FindMemberDataEnd(u32* position, uint64_t* end);
// Seeks to the end of the current member's data from wherever in it the file stands; 1 when done,
// 0 after a reported error.
u16 SkipMemberData();
