// Placeholders until the real services land; each is replaced by its implementation.

#include "host/int21.h"

#include <cstdlib>

// Every call here except the exit ignores its arguments and returns zero, which callers take as
// success. Nothing is stored through the pointers, so a handle, count or buffer keeps whatever it
// held before.
uint16_t Int21Open(const char*, uint8_t, uint16_t*) { return {}; }
uint16_t Int21Create(const char*, uint16_t, uint16_t*) { return {}; }
uint16_t Int21Read(uint16_t, void*, uint16_t, uint16_t*) { return {}; }
uint16_t Int21Write(uint16_t, const void*, uint16_t, uint16_t*) { return {}; }
uint16_t Int21Seek(uint16_t, int32_t, uint8_t, uint32_t*) { return {}; }
uint16_t Int21Close(uint16_t) { return {}; }
uint16_t Int21GetAttributes(const char*, uint16_t*) { return {}; }
uint16_t Int21SetAttributes(const char*, uint16_t) { return {}; }
uint16_t Int21GetFileTime(uint16_t, uint16_t*, uint16_t*) { return {}; }
uint16_t Int21SetFileTime(uint16_t, uint16_t, uint16_t) { return {}; }
uint16_t Int21MakeDir(const char*) { return {}; }
uint16_t Int21Delete(const char*) { return {}; }
// Zero is a drive number here, not a status: drive A.
uint8_t Int21GetCurrentDrive() { return {}; }
uint16_t Int21SetCurrentDrive(uint8_t) { return {}; }
uint16_t Int21GetCurrentDirectory(uint8_t, char*) { return {}; }
uint16_t Int21ChangeDirectory(const char*) { return {}; }
// Must not return, so it aborts; the exit code is dropped and no exit hooks run.
[[noreturn]] void Int21Exit(uint8_t) { std::abort(); }
