// The integer widths the program names its data by, the 16-bit machine's word sizes. The lowest
// header of the program: the file services below the record and the record itself use them.
#pragma once

#include <cstdint>

using u8 = uint8_t;
using u16 = uint16_t;
using u32 = uint32_t;
using u64 = uint64_t; // the decoder's bit reservoir and wide counters
using i16 = int16_t;
using i32 = int32_t;
