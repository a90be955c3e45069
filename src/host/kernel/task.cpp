// The procedure-instance thunks the machine does not need.
#include "win16.h"

// MakeProcInstance: the procedure itself; the machine calls procedures directly.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) {
    return proc;
}

// FreeProcInstance: nothing to release.
void FreeProcInstance(FARPROC) {}
