// The CP932 conversion tables, made at build time (tools/fontgen/cp932gen.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace host::web {

struct CodePair {
    uint16_t code; // a byte, or lead << 8 | trail
    uint16_t unicode;
};

// Every code with a character, sorted by code.
extern const CodePair CP932_DECODE[];
extern const size_t CP932_DECODE_COUNT;
// Every character with the code it is written as, sorted by character.
extern const CodePair CP932_ENCODE[];
extern const size_t CP932_ENCODE_COUNT;

} // namespace host::web
