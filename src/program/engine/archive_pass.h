// The two passes over the archive.
#pragma once

#include "base/context.h"

constexpr u16 PASS_SCAN = 1;
constexpr u16 PASS_EXTRACT = 0;

// Opens the program's file and moves to the first member header (behind the check word when
// the configuration has one); 0 after a reported error.
u16 OpenArchive();
// Decodes the current member's data from the archive position into the sink (DecodeMemberData),
// with the pass's failed flag cleared first.
void DecodeCurrentMember();
// Runs one pass with owner as the owner of its boxes; 1 when nothing failed, else 0.
u16 ProcessArchive(HWND owner, u16 pass);
