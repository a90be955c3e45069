// Which members a batch run takes: DOS-style patterns against a member's name and its DOS path.
#pragma once

#include "platform/types.h"

// 1 when text matches pattern: '*' any run of characters ('\' included), '?' any one, letters
// without regard to case; a double-byte character counts as one.
u16 MatchesPattern(const char* pattern, const char* text);
