// The configuration block at offset 512 of the program's own file.
#include "engine/config.h"

#include "platform/files.h"

// Whatever cannot be read stays zero, as the record started; the scan pass reports the real
// problem later.
void LoadConfig() {
    i16 file = NO_FILE;
    if (DosOpen(ctx->archivePath, DOS_READ_DENY_WRITE, &file) == 0) {
        u32 position = 0;
        if (DosSeek(file, static_cast<i32>(SFX_CONFIG_OFFSET), SEEK_FROM_START, &position) == 0) {
            u16 done = 0;
            DosRead(file, &ctx->config, SFX_CONFIG_SIZE, &done);
        }
        DosClose(file);
    }
    if (ctx->config.caption[0] == '\0') {
        lstrcpy(ctx->config.caption, DEFAULT_CAPTION);
    }
    if (dirFromCmdLine == 1) {
        // Start-up only takes destinations that fit defaultDir (at most 65 characters).
        lstrcpyn(ctx->config.defaultDir, ctx->msgBuf, sizeof ctx->config.defaultDir);
    }
}
