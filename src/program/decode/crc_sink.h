// CRC-16/ARC and the output sink.
#pragma once

#include "base/context.h"

constexpr u16 CRC_POLYNOMIAL = 0xA001;

void BuildCrcTable(u16 polynomial);
// Folds count bytes into ctx->crc and returns it.
u16 AccumulateCrc(const u8* data, u16 count);
// Writes a block to the file (a failed or short write sets DECODE_WRITE_FAILED, and nothing is
// written after any failure of the member), copies it into msgBuf for the notice, only checks it,
// or discards it.
void EmitBlock(const u8* data, u16 length, i16 handle);
