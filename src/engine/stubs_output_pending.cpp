// Placeholders until the real services land; each is replaced by its implementation.

#include "engine/member_output.h"

#include <cstdlib>

OutputDecision OpenMemberOutput() { return {}; }
OverwriteAnswer DecideOverwrite() { return {}; }
u16 ReadFileStamp(const char*, u16*, u16*) { return {}; }
u16 CloseMemberOutput() { return {}; }
