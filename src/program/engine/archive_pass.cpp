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

u16 OpenArchive() {
    SfxContext* c = ctx;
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

void DecodeCurrentMember() {
    ctx->failed = 0;
    DecodeMemberData();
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
    DecodeCurrentMember();
    if (MessageBox(c->hwndOwner, c->msgBuf, c->config.caption, MB_YESNO | MB_ICONQUESTION) ==
        IDNO) {
        c->failed = 1;
    }
    c->toMemory = SINK_DISCARD;
    return true;
}

// The extract pass's part of one member; false leaves the member loop.
static bool ExtractMember() {
    if (IsNoticeMember()) {
        return SkipMemberData() != 0;
    }
    switch (OpenMemberOutput()) {
    case OUTPUT_SKIP:
        return SkipMemberData() != 0;
    case OUTPUT_STOP:
        return false;
    case OUTPUT_EXTRACT:
        break;
    }
    if (MemberMethodChar() == DIRECTORY_METHOD) {
        if (!MemberDataInImage()) {
            return false;
        }
        DecodeCurrentMember();
        return true;
    }
    DecodeCurrentMember();
    if (IsDirectoryByAttribute() != 0) {
        return CheckDirectoryMember() != 0;
    }
    return CloseMemberOutput() != 0;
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
        const bool goOn = pass == PASS_SCAN ? ScanMember() : ExtractMember();
        if (!goOn) {
            break;
        }
    }

    DosClose(c->archiveFile);
    c->archiveFile = NO_FILE;
    if (pass == PASS_SCAN && c->failed == 0 && (c->config.flags & SFX_CHECK_WORD) &&
        c->storedCheck != checkXor) {
        ReportError(MSG_ALTERED, c->archivePath);
        c->failed = 1;
    }
    if (pass == PASS_EXTRACT && c->failed == 0 && c->config.runCommand[0] != '\0') {
        RunAfterCommand();
    }
    return c->failed == 0 ? 1 : 0;
}
