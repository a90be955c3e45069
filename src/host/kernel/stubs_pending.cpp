// Placeholders until the real services land; each is replaced by its implementation.

#include "host/win16.h"

#include <cstdlib>

// Answers each KERNEL call here that returns something with the zero value of its type and touches
// no argument, so a caller gets a null handle or pointer, or a 0, and its buffers stay as they
// were.
HGLOBAL GlobalAlloc(UINT, DWORD) { return {}; }
void* GlobalLock(HGLOBAL) { return {}; }
BOOL GlobalUnlock(HGLOBAL) { return {}; }
HGLOBAL GlobalFree(HGLOBAL) { return {}; }
HGLOBAL GlobalHandle(const void*) { return {}; }
int16_t GetModuleFileName(HINSTANCE, LPSTR, int16_t) { return {}; }
LPCSTR GetDOSEnvironment() { return {}; }
UINT GetWindowsDirectory(LPSTR, UINT) { return {}; }
UINT GetSystemDirectory(LPSTR, UINT) { return {}; }
HFILE OpenFile(LPCSTR, OFSTRUCT*, UINT) { return {}; }
HFILE _lclose(HFILE) { return {}; }
FARPROC MakeProcInstance(FARPROC, HINSTANCE) { return {}; }
void FreeProcInstance(FARPROC) {}
