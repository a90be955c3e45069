// Blocks of compressed data: their headers, their codes and their symbols.
#pragma once

#include "startup/context.h"

void InitBlockDecoder(u16 methodChar);
// A literal (0 to 255) or a match length symbol (256 to 509).
u16 DecodeLiteralSymbol();
// The position (0 to 65535) of the match whose length was just returned.
u16 DecodeMatchPosition();
void ReadSmallCodeLengths(u16 nn, u16 w, i16 zeroRunIndex);
void ReadLiteralCodeLengths();
