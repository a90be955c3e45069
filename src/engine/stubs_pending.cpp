// Placeholders until the real services land; each is replaced by its implementation.

#include "engine/member_header.h"
#include "engine/archive_pass.h"
#include "engine/errors.h"

#include <cstdlib>

HeaderResult ReadMemberHeader() { return {}; }
u8 HeaderChecksum(const u8*) { return {}; }
u16 SkipMemberData() { return {}; }
u16 ProcessArchive(HWND, u16) { return {}; }
void ReportError(const char*, const char*) {}
u16 ReportReadError() { return {}; }
u16 ReportDataLost() { return {}; }
u16 ReportOpenError() { return {}; }
u16 ReportBadHeader() { return {}; }
void DeleteOutputFile() {}
[[noreturn]] void AbortExtraction(i16) { std::abort(); }
