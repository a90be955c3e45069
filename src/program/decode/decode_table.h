// Canonical Huffman codes as lookup tables with trees for the long codes.
#pragma once

#include "base/context.h"

// Builds table (2^tablebits entries) and tree nodes from nchar code lengths; ends the run with
// "Bad table" when the lengths do not fill the code space.
void BuildDecodeTable(u16 nchar, const u8* lengths, u16 tablebits, u16* table);
