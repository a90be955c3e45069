/*
 * Allocates and frees the run's global memory and defines the process-wide settings. CreateRecord
 * must succeed before ctx is dereferenced; ReleaseRecord clears ctx, so a second call does
 * nothing.
 */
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
    // Callers keep only the locked pointer, so the handle is looked up from it.
    HGLOBAL handle = GlobalHandle(block);
    if (handle == 0) {
        return;
    }
    GlobalUnlock(handle);
    GlobalFree(handle);
}

u16 CreateRecord() {
    ctx = static_cast<SfxContext*>(AllocBlock(sizeof(SfxContext)));
    if (ctx == nullptr) {
        return 0;
    }
    ctx->archiveFile = NO_FILE;
    ctx->outFile = NO_FILE;
    // AllocBlock cannot serve here: its u16 size would turn 65536 into 0.
    ctx->windowHandle = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, WINDOW_SIZE);
    if (ctx->windowHandle == 0) {
        FreeBlock(ctx);
        ctx = nullptr;
        return 0;
    }
    ctx->window = static_cast<u8*>(GlobalLock(ctx->windowHandle));
    return 1;
}

void ReleaseRecord() {
    if (ctx == nullptr) {
        return;
    }
    const HGLOBAL windowHandle = ctx->windowHandle;
    // The window goes first because its handle is stored in the record.
    GlobalUnlock(windowHandle);
    GlobalFree(windowHandle);
    FreeBlock(ctx);
    ctx = nullptr;
}

void ClearSettings() {
    hInstance = 0;
    hIcon = 0;
    autoStart = 0;
    dirFromCmdLine = 0;
    overwriteAll = 0;
    keepNewer = 0;
    checkXor = 0;
}
