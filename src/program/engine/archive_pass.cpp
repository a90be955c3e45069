#include "engine/archive_pass.h"

#include <cstring>

#include "base/errors.h"
#include "decode/crc_sink.h"
#include "decode/member_decoder.h"
#include "engine/member_header.h"
#include "engine/member_output.h"
#include "engine/run_command.h"
#include "platform/files.h"

constexpr u8 DIRECTORY_METHOD = image_format::METHOD_DIRECTORY;

// The member whose name is exactly "!" carries the notice text of the scan pass.
static bool IsNoticeMember() {
    return std::strcmp(MemberName(), image_format::NOTICE_NAME) == 0;
}

NoticeHook noticeHook;
u16 unattended;

u16 OpenArchive() {
    SfxContext* c = ctx;
    c->memberIndex = NO_MEMBER;
    if (DosOpen(c->archivePath, DOS_READ_DENY_WRITE, &c->archiveFile) != 0) {
        c->archiveFile = NO_FILE;
        return ReportOpenError();
    }
    if (DosFileLength(c->archiveFile, &c->archiveLength) != 0) {
        c->archiveLength = 0; // every position then counts as lost
    }
    u32 position = 0;
    u16 ok = 1;
    if (DosSeek(c->archiveFile, static_cast<i32>(c->config.archiveOffset), SEEK_FROM_START,
                &position) != 0) {
        ok = ReportReadError();
    } else if (position > c->archiveLength) {
        ok = ReportDataLost();
    }
    if (ok == 0) {
        DosClose(c->archiveFile);
        c->archiveFile = NO_FILE;
        return 0;
    }
    if (c->config.flags & SFX_CHECK_WORD) {
        // Not tested: a word that cannot be read simply fails the comparison later.
        u16 done = 0;
        DosRead(c->archiveFile, &c->storedCheck, sizeof c->storedCheck, &done);
    }
    return 1;
}

// A notice or directory member has no file that a failure would leave short, so nothing else
// stops a huge claimed size there: its data must lie within the image before any of it is read.
static bool MemberDataInImage() {
    u32 position = 0;
    uint64_t end = 0;
    return FindMemberDataEnd(&position, &end) != 0;
}

DecodeStatus DecodeCurrentMember() {
    ctx->failed = 0;
    return DecodeMemberData();
}

void EndFailedDecode(DecodeStatus status) {
    if (status == DECODE_OK) {
        return;
    }
    ReportDecodeFailure(status);
    if (unattended == 0) {
        AbortExtraction(1);
    }
    if (ctx->outFile != NO_FILE) {
        DosClose(ctx->outFile);
        ctx->outFile = NO_FILE;
        DeleteOutputFile();
    }
}

// The scan pass's part of one member; false leaves the member loop.
static bool ScanMember() {
    SfxContext* c = ctx;
    checkXor = static_cast<u16>(checkXor ^ c->headerCrc);
    if (!IsNoticeMember()) {
        return SkipMemberData() != 0;
    }
    if (!MemberDataInImage()) {
        return false;
    }
    c->toMemory = SINK_NOTICE;
    c->outFile = NO_FILE;
    // An empty notice delivers no block; it is shown as an empty text rather than whatever the
    // buffer held before.
    c->msgBuf[0] = '\0';
    const DecodeStatus status = DecodeCurrentMember();
    c->toMemory = SINK_DISCARD;
    if (status != DECODE_OK) {
        EndFailedDecode(status);
        return false;
    }
    if (noticeHook != nullptr) {
        noticeHook(c->msgBuf);
    }
    if (MessageBox(c->hwndOwner, c->msgBuf, c->config.caption, MB_YESNO | MB_ICONQUESTION) ==
        IDNO) {
        c->failed = 1;
    }
    return true;
}

// The member's decoding and its verdict.
static MemberStep DecodeToOutput() {
    const DecodeStatus status = DecodeCurrentMember();
    if (status != DECODE_OK) {
        if (IsDirectoryByAttribute() != 0) {
            ctx->toMemory = SINK_DISCARD;
        }
        EndFailedDecode(status);
        return STEP_FAILED;
    }
    if (IsDirectoryByAttribute() != 0) {
        return CheckDirectoryMember() != 0 ? STEP_DONE : STEP_FAILED;
    }
    return CloseMemberOutput() != 0 ? STEP_DONE : STEP_FAILED;
}

MemberStep ExtractMember() {
    if (IsNoticeMember()) {
        return SkipMemberData() != 0 ? STEP_KEPT : STEP_STOP;
    }
    switch (OpenMemberOutput()) {
    case OUTPUT_SKIP:
        return SkipMemberData() != 0 ? STEP_KEPT : STEP_STOP;
    case OUTPUT_STOP:
        // A file that cannot be created is the member's failure; Cancel is the user's stop.
        return ctx->failureKind == FAILURE_OPEN && ctx->failedMember == ctx->memberIndex
                   ? STEP_FAILED
                   : STEP_STOP;
    case OUTPUT_EXTRACT:
        break;
    }
    if (MemberMethodChar() == DIRECTORY_METHOD) {
        if (!MemberDataInImage()) {
            return STEP_STOP;
        }
        const DecodeStatus status = DecodeCurrentMember();
        if (status != DECODE_OK) {
            EndFailedDecode(status);
            return STEP_FAILED;
        }
        return STEP_DONE;
    }
    return DecodeToOutput();
}

u16 ProcessArchive(HWND owner, u16 pass) {
    SfxContext* c = ctx;
    c->hwndOwner = owner;
    c->failed = 0;
    if (OpenArchive() == 0) {
        return 0;
    }
    BuildCrcTable(CRC_POLYNOMIAL);
    checkXor = 0;

    while (ReadMemberHeader() == HEADER_MEMBER) {
        const bool goOn = pass == PASS_SCAN ? ScanMember() : ExtractMember() <= STEP_KEPT;
        // The next header lies behind the data, wherever the decoder stopped reading.
        if (!goOn || SkipMemberData() == 0) {
            break;
        }
    }

    DosClose(c->archiveFile);
    c->archiveFile = NO_FILE;
    if (pass == PASS_SCAN && c->failed == 0 && (c->config.flags & SFX_CHECK_WORD) &&
        c->storedCheck != checkXor) {
        ReportError(FAILURE_ALTERED, MSG_ALTERED, c->archivePath);
        c->failed = 1;
    }
    if (pass == PASS_EXTRACT && c->failed == 0 && c->config.runCommand[0] != '\0') {
        RunAfterCommand();
    }
    return c->failed == 0 ? 1 : 0;
}
