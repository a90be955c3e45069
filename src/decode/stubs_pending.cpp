// Placeholders until the real services land; each is replaced by its implementation.

#include "decode/bit_input.h"
#include "decode/decode_table.h"
#include "decode/block_decoder.h"
#include "decode/window.h"
#include "decode/crc_sink.h"

#include <cstdlib>

// Gives the decode services empty bodies that ignore their arguments and touch no shared state;
// those with a result return 0, which from NextInputByte reads as a byte, not as the -1 of a
// failed refill.
i16 NextInputByte(i16, u32) { return {}; }
void ConsumeBits(u8) {}
u16 TakeBits(u8) { return {}; }
void BuildDecodeTable(u16, const u8*, u16, u16*) {}
void InitBlockDecoder(u16) {}
u16 DecodeLiteralSymbol() { return {}; }
u16 DecodeMatchPosition() { return {}; }
void ReadSmallCodeLengths(u16, u16, i16) {}
void ReadLiteralCodeLengths() {}
void DecodeMember() {}
void CopyStored(u32) {}
// crc_sink.cpp also defines this function and the two below; a program can link only one
// definition of each.
void BuildCrcTable(u16) {}
u16 AccumulateCrc(const u8*, u16) { return {}; }
void EmitBlock(const u8*, u16, i16) {}
