// Splitting the command line into tokens.
#pragma once

#include "base/context.h"

constexpr u16 MAX_TOKENS = 1024;

// Splits at bytes 1 to 32; each token is its own block. Returns the count (0 when the array
// cannot be had, with *tokens null).
u16 SplitCommandLine(const char* commandLine, char*** tokens);
// Releases the tokens from the last to the first, then the array.
void FreeTokens(char** tokens, u16 count);
