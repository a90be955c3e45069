// Placeholders until the real services land; each is replaced by its implementation.

#include "platform/files.h"

#include <cstdlib>

// Each call touches no file and returns 0, which RefillInputBuffer takes as success. Output
// parameters are never written: after DosRead the count stays at the caller's initial value and
// inBuf keeps its old bytes.
u16 DosOpen(const char*, u8, i16*) { return {}; }
u16 DosCreate(const char*, u16, i16*) { return {}; }
u16 DosRead(i16, void*, u16, u16*) { return {}; }
u16 DosWrite(i16, const void*, u16, u16*) { return {}; }
u16 DosSeek(i16, i32, u8, u32*) { return {}; }
u16 DosFileLength(i16, u32*) { return {}; }
u16 DosClose(i16) { return {}; }
u16 DosGetAttributes(const char*, u16*) { return {}; }
u16 DosSetAttributes(const char*, u16) { return {}; }
u16 DosGetFileTime(i16, u16*, u16*) { return {}; }
u16 DosSetFileTime(i16, u16, u16) { return {}; }
u16 DosMakeDir(const char*) { return {}; }
u16 GetCurrentDir(char*, u16) { return {}; }
