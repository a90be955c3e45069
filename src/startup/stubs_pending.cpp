// Placeholders until the real services land; each is replaced by its implementation.

#include "startup/config.h"
#include "startup/command_line.h"

#include <cstdlib>

void LoadConfig() {}
u16 SplitCommandLine(const char*, char***) { return {}; }
void FreeTokens(char**, u16) {}
