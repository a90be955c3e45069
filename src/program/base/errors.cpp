#include "base/errors.h"

#include "int21.h"
#include "platform/files.h"

void NoteFailure(FailureKind kind) {
    ctx->failureKind = kind;
    ctx->failedMember = ctx->memberIndex;
}

void ReportError(FailureKind kind, const char* message, const char* name) {
    NoteFailure(kind);
    wsprintf(ctx->msgBuf, "'%s' %s", name, message);
    MessageBox(ctx->hwndOwner, ctx->msgBuf, ctx->config.caption, MB_OK | MB_ICONHAND);
}

static u16 ReportArchiveError(FailureKind kind, const char* message) {
    ReportError(kind, message, ctx->archivePath);
    ctx->failed = 1;
    return 0;
}

u16 ReportReadError() {
    return ReportArchiveError(FAILURE_READ, MSG_READ_ERROR);
}
u16 ReportDataLost() {
    return ReportArchiveError(FAILURE_TRUNCATED, MSG_DATA_LOST);
}
u16 ReportOpenError() {
    return ReportArchiveError(FAILURE_OPEN, MSG_OPEN_ERROR);
}
u16 ReportBadHeader() {
    return ReportArchiveError(FAILURE_HEADER, MSG_BAD_HEADER);
}

void ReportDecodeFailure(DecodeStatus status) {
    switch (status) {
    case DECODE_OK:
        return;
    case DECODE_READ_FAILED:
        ReportReadError();
        return;
    case DECODE_BAD_TABLE:
        ReportError(FAILURE_TABLE, MSG_BAD_TABLE, ctx->archivePath);
        break;
    case DECODE_WRITE_FAILED:
        ReportError(FAILURE_WRITE, MSG_WRITE_ERROR, ctx->outPath);
        break;
    }
    ctx->failed = 1;
}

// A failed output file must not stay behind, also when it was created read-only: DOS refuses to
// delete a read-only file, so its attributes are cleared first.
void DeleteOutputFile() {
    DosSetAttributes(ctx->outPath, 0);
    OFSTRUCT reopen{};
    OpenFile(ctx->outPath, &reopen, OF_DELETE);
}

void AbortExtraction(i16 exitCode) {
    // The partial file goes before the record, which holds its path.
    if (ctx->outFile != NO_FILE) {
        DosClose(ctx->outFile);
        DeleteOutputFile();
    }
    if (ctx->archiveFile != NO_FILE) {
        DosClose(ctx->archiveFile);
    }
    ctx->archiveFile = NO_FILE;
    ctx->outFile = NO_FILE;

    ReleaseRecord(); // nothing may reach the released record from the exit hooks on

    // The normal end of the task: the machine's exit hooks run first.
    Int21Exit(static_cast<u8>(exitCode));
}
