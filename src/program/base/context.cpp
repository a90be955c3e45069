#include "base/context.h"

SfxContext* ctx;

HINSTANCE hInstance;
HICON hIcon;
u16 autoStart;
u16 dirFromCmdLine;
u16 overwriteAll;
u16 keepNewer;
u16 checkXor;

void* AllocBlock(u16 size) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (handle == 0) {
        return nullptr;
    }
    return GlobalLock(handle);
}

void FreeBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    HGLOBAL handle = GlobalHandle(block);
    if (handle == 0) {
        return;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
}
