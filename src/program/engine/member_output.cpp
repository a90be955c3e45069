// The steps around a member's decoding: where its file goes and whether an existing one may be
// replaced, and afterwards its stamp, its close and its CRC verdict.
#include "engine/member_output.h"

#include "base/controls.h"
#include "base/errors.h"
#include "decode/crc_sink.h"
#include "engine/member_header.h"
#include "paths/output_paths.h"
#include "paths/string_helpers.h"
#include "platform/files.h"

namespace {

constexpr char DIRECTORY_METHOD = image_format::METHOD_DIRECTORY;
constexpr UINT OVERWRITE_QUESTION_STYLE = MB_YESNOCANCEL | MB_ICONQUESTION; // 0x23

// DOS stamps order by date, then time: the order of date * 65536 + time.
u32 StampValue(u16 date, u16 time) {
    return (static_cast<u32>(date) << 16) | time;
}

} // namespace

FailedOutputHook failedOutputHook;
u16 keepExisting;

u16 BuildOutputPath() {
    if (ComposeOutputPath(ctx->outPath, ctx->destDir, MemberName()) == 0) {
        return 0;
    }
    ConvertSeparators(ctx->outPath, '/');
    // A drive letter and its colon stay as they are.
    char* components = ctx->outPath;
    if (ctx->outPath[0] != '\0' && ctx->outPath[1] == ':') {
        components += 2;
    }
    SanitizePath83(components);
    return 1;
}

namespace {

void ShowMember() {
    AbbreviatePath(ctx->msgBuf, ctx->outPath, DISPLAY_WIDTH);
    SetDlgItemText(ctx->hwndOwner, IDC_MEMBER_NAME, ctx->msgBuf);
    SetDlgItemText(ctx->hwndOwner, IDC_PERCENT, EXTRACT_ZERO);
}

// Ends the member after a check failed on a file that is closed: the file does not stay behind
// (batch mode may keep a copy of one that failed its CRC first).
u16 FailClosedMember(FailureKind kind, const char* message) {
    ReportError(kind, message, ctx->outPath);
    ctx->failed = 1;
    if (kind == FAILURE_CRC && failedOutputHook != nullptr) {
        failedOutputHook();
    }
    DeleteOutputFile();
    return 0;
}

// The directory a member with the directory attribute names: made (an existing one is fine),
// and its data decoded only to check its CRC. Something else of that name stops the pass as a
// file that cannot be created does.
OutputDecision OpenDirectoryMember() {
    DosMakeDir(ctx->outPath);
    u16 attributes = 0;
    if (DosGetAttributes(ctx->outPath, &attributes) != 0 || (attributes & ATTR_DIRECTORY) == 0) {
        ReportOpenError();
        return OUTPUT_STOP;
    }
    ctx->outFile = NO_FILE;
    ctx->toMemory = SINK_CHECK_ONLY;
    return OUTPUT_EXTRACT;
}

} // namespace

u16 IsDirectoryByAttribute() {
    return MemberMethodChar() != DIRECTORY_METHOD && (MemberAttribute() & ATTR_DIRECTORY) != 0 ? 1
                                                                                               : 0;
}

u16 CheckDirectoryMember() {
    ctx->toMemory = SINK_DISCARD;
    if (ctx->crc != ctx->headerCrc) {
        ReportError(FAILURE_CRC, MSG_CRC_ERROR, ctx->outPath);
        ctx->failed = 1;
        return 0;
    }
    return 1;
}

OutputDecision OpenMemberOutput() {
    u16 pathFormed = BuildOutputPath();
    if (pathFormed != 0) {
        ShowMember();
    }
    // A path too long to be formed or to have its directories made is a file that cannot be
    // created; nothing is cut to make it fit.
    if (pathFormed == 0 || MakeDirectories(ctx->outPath) == 0) {
        ReportOpenError();
        return OUTPUT_STOP;
    }
    if (MemberMethodChar() == DIRECTORY_METHOD) {
        return OUTPUT_EXTRACT;
    }
    if (IsDirectoryByAttribute() != 0) {
        return OpenDirectoryMember();
    }
    u16 existing = 0;
    if (DosGetAttributes(ctx->outPath, &existing) == 0) {
        switch (DecideOverwrite()) {
        case OVERWRITE_CANCEL:
            ctx->failed = 1;
            return OUTPUT_STOP;
        case OVERWRITE_NO:
            return OUTPUT_SKIP;
        case OVERWRITE_YES:
            // Leave only the archive bit, so that read-only, hidden and system give way; never on a
            // directory, whose create then fails.
            if (ctx->config.attrMode != 0 && (existing & ATTR_DIRECTORY) == 0) {
                DosSetAttributes(ctx->outPath, ATTR_ARCHIVE);
            }
            break;
        }
    }
    i16 handle = NO_FILE;
    if (DosCreate(ctx->outPath, MemberAttribute(), &handle) != 0) {
        ctx->outFile = NO_FILE;
        ReportOpenError();
        return OUTPUT_STOP;
    }
    ctx->outFile = handle;
    return OUTPUT_EXTRACT;
}

OverwriteAnswer DecideOverwrite() {
    u16 date = 0;
    u16 time = 0;
    // A file whose stamp cannot be read counts as later than every member.
    bool unreadable = ReadFileStamp(ctx->outPath, &date, &time) == 0;
    wsprintf(ctx->msgBuf, "'%s' %s", ctx->outPath, MSG_OVERWRITE);
    if (keepExisting != 0) {
        return OVERWRITE_NO;
    }
    if (keepNewer != 0 &&
        (unreadable || StampValue(date, time) >= StampValue(MemberDosDate(), MemberDosTime()))) {
        return OVERWRITE_NO;
    }
    if (overwriteAll != 0) {
        return OVERWRITE_YES;
    }
    int16_t answer =
        MessageBox(ctx->hwndOwner, ctx->msgBuf, ctx->config.caption, OVERWRITE_QUESTION_STYLE);
    if (answer == IDCANCEL) {
        return OVERWRITE_CANCEL;
    }
    if (answer == IDNO) {
        return OVERWRITE_NO;
    }
    return OVERWRITE_YES;
}

u16 ReadFileStamp(const char* path, u16* date, u16* time) {
    i16 handle = NO_FILE;
    if (DosOpen(path, DOS_READ_DENY_WRITE, &handle) != 0) {
        return 0;
    }
    u16 result = DosGetFileTime(handle, date, time) == 0 ? 1 : 0;
    DosClose(handle);
    return result;
}

u16 CloseMemberOutput() {
    DosSetFileTime(ctx->outFile, MemberDosDate(), MemberDosTime());
    u16 closeResult = DosClose(ctx->outFile);
    ctx->outFile = NO_FILE;
    if (closeResult != 0) {
        return FailClosedMember(FAILURE_CLOSE, MSG_CLOSE_ERROR);
    }
    if (ctx->crc != ctx->headerCrc) {
        return FailClosedMember(FAILURE_CRC, MSG_CRC_ERROR);
    }
    if (ctx->config.attrMode != 0) {
        DosSetAttributes(ctx->outPath, 0);
    }
    return 1;
}
