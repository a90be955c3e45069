// Placeholders until the real services land; each is replaced by its implementation.

#include "host/int21.h"

#include <cstdlib>

uint16_t Int21FindFirst(const char*, uint16_t, DosFindData*) { return {}; }
uint16_t Int21FindNext(DosFindData*) { return {}; }
