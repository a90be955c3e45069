// CRC-16/ARC and the output sink.
#pragma once

#include "base/context.h"

constexpr u16 CRC_POLYNOMIAL = 0xA001;

// Values of ctx->toMemory: where a block goes when no file is open.
constexpr u8 SINK_DISCARD = 0;
constexpr u8 SINK_NOTICE = 1;     // the notice text, into msgBuf
constexpr u8 SINK_CHECK_ONLY = 2; // folded into crc and dropped: a member that is a directory

void BuildCrcTable(u16 polynomial);
// Folds count bytes into ctx->crc and returns it.
u16 AccumulateCrc(const u8* data, u16 count);
// Writes a block to the file (fatal on a short write), copies it into msgBuf for the notice,
// only checks it, or discards it.
void EmitBlock(const u8* data, u16 length, i16 handle);
