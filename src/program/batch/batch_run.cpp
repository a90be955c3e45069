// The batch loops. The scan pass is the program's own (ProcessArchive), so the notice, the check
// word and every archive-level refusal are what the dialog run would see; the member loop then
// reads each header with ReadMemberHeader, forms its path with BuildOutputPath and extracts it
// with the extract pass's ExtractMember, unattended: a failed member has its box shown to the
// display (which answers it) and its kind and index recorded, and the loop decides by the policy
// whether to go on behind its data.
#include "batch/batch_run.h"

#include <cstring>

#include "base/errors.h"
#include "batch/member_select.h"
#include "decode/crc_sink.h"
#include "decode/member_decoder.h"
#include "engine/archive_pass.h"
#include "engine/config.h"
#include "engine/member_header.h"
#include "engine/member_output.h"
#include "engine/run_command.h"
#include "paths/dir_variables.h"
#include "paths/string_helpers.h"
#include "platform/files.h"

namespace {

constexpr char DESTINATION[] = "D:\\";

// The run's caller, for the hooks the passes call without arguments.
const BatchCallbacks* callbacks;
const BatchMember* currentMember;

void NoticeSeen(const char* text) {
    if (callbacks->noticeSeen != nullptr) {
        callbacks->noticeSeen(callbacks->user, text);
    }
}

void Progress(u32 done, u32 total) {
    if (callbacks->progress != nullptr) {
        callbacks->progress(callbacks->user, done, total);
    }
}

void FailedOutput() {
    if (callbacks->failedOutput != nullptr && currentMember != nullptr) {
        callbacks->failedOutput(callbacks->user, currentMember, ctx->outPath);
    }
}

// A fixed field of the block as a terminated text (the block does not require the terminator).
struct FieldText {
    char text[image_format::RUN_COMMAND_ROOM + 1];
};

FieldText Field(const char* field, u16 size) {
    FieldText out{};
    u16 i = 0;
    while (i < size && i < sizeof out.text - 1 && field[i] != '\0') {
        out.text[i] = field[i];
        ++i;
    }
    return out;
}

void ReportConfig() {
    const SfxConfig& block = ctx->config;
    const FieldText caption = Field(block.caption, sizeof block.caption);
    const FieldText label = Field(block.dirLabel, sizeof block.dirLabel);
    const FieldText destination = Field(block.defaultDir, sizeof block.defaultDir);
    const FieldText command = Field(block.runCommand, sizeof block.runCommand);
    // The destination the main dialog would propose, worked out as start-up does.
    char proposed[DEST_DIR_SIZE] = {};
    lstrcpyn(proposed, destination.text, sizeof proposed);
    ExpandDirVariable(proposed, sizeof proposed, "");
    if (proposed[0] == '\0') {
        GetCurrentDir(proposed, sizeof proposed);
    }
    BatchConfig config{caption.text, label.text,  destination.text, proposed,
                       command.text, block.flags, block.attrMode,   block.archiveOffset};
    if (callbacks->configSeen != nullptr) {
        callbacks->configSeen(callbacks->user, &config);
    }
}

u16 IsSelected(const BatchPolicy* policy, const BatchMember* member) {
    const char* dosPath = member->dosPath != nullptr ? member->dosPath : "";
    u16 included = policy->includeCount == 0 ? 1 : 0;
    for (u16 i = 0; i < policy->includeCount; ++i) {
        if (MatchesPattern(policy->include[i], member->name) != 0 ||
            MatchesPattern(policy->include[i], dosPath) != 0) {
            included = 1;
            if (policy->includeHits != nullptr && member->isNotice == 0) {
                policy->includeHits[i] = 1;
            }
        }
    }
    for (u16 i = 0; i < policy->excludeCount && included != 0; ++i) {
        if (MatchesPattern(policy->exclude[i], member->name) != 0 ||
            MatchesPattern(policy->exclude[i], dosPath) != 0) {
            included = 0;
        }
    }
    return included;
}

// Fills member from the header just read; name and dosPath point into the buffers (the path
// is formed from the name in place).
void Describe(u32 headerOffset, BatchMember* member, char* nameBuffer, char* pathBuffer) {
    const SfxContext* c = ctx;
    member->index = c->memberIndex;
    lstrcpy(nameBuffer, MemberName());
    member->name = nameBuffer;
    std::memcpy(member->method, c->header + HDR_METHOD, 5);
    member->method[5] = '\0';
    member->packed = MemberPackedSize();
    member->size = MemberUnpackedSize();
    member->date = MemberDosDate();
    member->time = MemberDosTime();
    member->attributes = MemberAttribute();
    member->crc = c->headerCrc;
    member->headerOffset = headerOffset;
    member->dataOffset = c->dataStart;
    member->isNotice = std::strcmp(MemberName(), image_format::NOTICE_NAME) == 0 ? 1 : 0;
    member->isDirectory = MemberMethodChar() == image_format::METHOD_DIRECTORY ? 1 : 0;
    member->dosPath = nullptr;
    if (member->isNotice == 0) {
        lstrcpy(ctx->destDir, DESTINATION);
        if (BuildOutputPath() != 0) {
            lstrcpy(pathBuffer, ctx->outPath);
            ConvertSeparators(pathBuffer, '\\');
            member->dosPath = pathBuffer;
        }
    }
}

// Test and print: the member decoded with the program's decoder into the CRC or the handle.
BatchOutcome TestMember(const BatchPolicy* policy) {
    BatchOutcome outcome{OUTCOME_TESTED, FAILURE_NONE, 0, nullptr};
    ctx->outFile = policy->task == BATCH_PRINT ? policy->printHandle : NO_FILE;
    ctx->toMemory = SINK_TEST;
    const DecodeStatus status = DecodeCurrentMember();
    ctx->toMemory = SINK_DISCARD;
    ctx->outFile = NO_FILE;
    outcome.decodedCrc = ctx->crc;
    if (status != DECODE_OK) {
        ReportDecodeFailure(status);
        outcome.outcome = OUTCOME_FAILED;
        outcome.failure = static_cast<FailureKind>(ctx->failureKind);
    } else if (ctx->crc != ctx->headerCrc) {
        NoteFailure(FAILURE_CRC);
        outcome.outcome = OUTCOME_FAILED;
        outcome.failure = FAILURE_CRC;
    }
    return outcome;
}

BatchOutcome ExtractOne() {
    BatchOutcome outcome{OUTCOME_EXTRACTED, FAILURE_NONE, 0, nullptr};
    ctx->failureKind = FAILURE_NONE;
    ctx->outPath[0] = '\0';
    const MemberStep step = ExtractMember();
    outcome.decodedCrc = ctx->crc;
    outcome.outPath = ctx->outPath[0] != '\0' ? ctx->outPath : nullptr;
    if (step == STEP_KEPT) {
        outcome.outcome = OUTCOME_KEPT;
    } else if (step != STEP_DONE) {
        outcome.outcome = OUTCOME_FAILED;
        outcome.failure = static_cast<FailureKind>(ctx->failureKind);
    }
    return outcome;
}

void NoteImageFailure(BatchSummary* summary) {
    if (summary->failure == FAILURE_NONE) {
        summary->failure = static_cast<FailureKind>(ctx->failureKind);
        summary->failedMember = ctx->failedMember;
    }
}

} // namespace

void RunMemberLoop(const BatchPolicy* policy, const BatchCallbacks* table, u16 scanPassed,
                   BatchSummary* summary) {
    callbacks = table;
    SfxContext* c = ctx;
    c->hwndOwner = 0;
    c->failed = 0;
    if (OpenArchive() == 0) {
        NoteImageFailure(summary);
        return;
    }
    BuildCrcTable(CRC_POLYNOMIAL);
    // Without a sound scan only a salvage extracts; everything else is listed.
    const BatchTask task =
        scanPassed != 0 || (policy->task == BATCH_EXTRACT && policy->keepGoing != 0) ? policy->task
                                                                                     : BATCH_LIST;
    u16 stopped = 0; // a member failed and the policy does not go on: the rest is not reached
    u16 anyFailed = 0;
    char dosPath[OUT_PATH_SIZE];
    char name[HEADER_BUF_SIZE];
    for (;;) {
        u32 headerOffset = 0;
        DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &headerOffset);
        const HeaderResult header = ReadMemberHeader();
        if (header == HEADER_END) {
            u32 end = 0;
            DosSeek(c->archiveFile, 0, SEEK_FROM_CURRENT, &end);
            summary->archiveSize = end - c->config.archiveOffset;
            break;
        }
        if (header == HEADER_BAD) {
            NoteImageFailure(summary);
            break;
        }
        BatchMember member{};
        Describe(headerOffset, &member, name, dosPath);
        currentMember = &member;
        if (callbacks->memberSeen != nullptr) {
            callbacks->memberSeen(callbacks->user, &member);
        }
        BatchOutcome outcome{OUTCOME_LISTED, FAILURE_NONE, 0, member.dosPath};
        const u16 selected = IsSelected(policy, &member);
        if (member.isNotice == 0 && selected == 0) {
            outcome.outcome = OUTCOME_NOT_SELECTED;
        } else if (stopped != 0 || member.isNotice != 0) {
            // not reached, or the notice (shown by the scan pass): listed as it is
        } else if (task == BATCH_TEST || task == BATCH_PRINT) {
            if (member.isDirectory == 0) {
                outcome = TestMember(policy);
                outcome.outPath = member.dosPath;
            }
        } else if (task == BATCH_EXTRACT) {
            // A member whose data runs past the end fails here, and the skip below ends the loop.
            outcome = ExtractOne();
        }
        if (outcome.outcome == OUTCOME_FAILED) {
            anyFailed = 1;
            stopped = task == BATCH_EXTRACT && policy->keepGoing == 0 ? 1 : 0;
        }
        if (callbacks->memberFinished != nullptr) {
            callbacks->memberFinished(callbacks->user, &member, &outcome);
        }
        currentMember = nullptr;
        if (SkipMemberData() == 0) {
            NoteImageFailure(summary);
            break;
        }
    }
    currentMember = nullptr;
    DosClose(c->archiveFile);
    c->archiveFile = NO_FILE;
    // The program starts its command only after a whole extraction without failures.
    if (task == BATCH_EXTRACT && anyFailed == 0 && summary->failure == FAILURE_NONE &&
        c->config.runCommand[0] != '\0') {
        RunAfterCommand();
    }
}

int16_t BATCHMAIN(HINSTANCE instance, const BatchPolicy* policy, const BatchCallbacks* table,
                  BatchSummary* summary) {
    *summary = BatchSummary{FAILURE_NONE, NO_MEMBER, 0, 0, 0};
    callbacks = table;
    hInstance = instance;
    if (CreateRecord() == 0) {
        return 0;
    }
    dirFromCmdLine = 0;
    GetModuleFileName(hInstance, ctx->archivePath, sizeof ctx->archivePath);
    LoadConfig();
    ReportConfig();

    unattended = 1;
    noticeHook = NoticeSeen;
    progressHook = Progress;
    failedOutputHook = FailedOutput;
    // Every existing file is decided by the policy, never by a question.
    keepExisting = policy->overwrite == BATCH_KEEP_EXISTING ? 1 : 0;
    overwriteAll = keepExisting == 0 ? 1 : 0;
    keepNewer = policy->overwrite == BATCH_REPLACE_OLDER ? 1 : 0;

    const u16 scanPassed = ProcessArchive(0, PASS_SCAN);
    if (scanPassed == 0) {
        NoteImageFailure(summary);
    }
    summary->checkWordCompared = (ctx->config.flags & SFX_CHECK_WORD) != 0 &&
                                         (scanPassed != 0 || ctx->failureKind == FAILURE_ALTERED)
                                     ? 1
                                     : 0;
    summary->checkWordMatches = scanPassed != 0 ? 1 : 0;
    if (table->scanFinished != nullptr) {
        table->scanFinished(table->user, summary);
    }
    RunMemberLoop(policy, table, scanPassed, summary);

    ReleaseRecord();
    unattended = 0;
    noticeHook = nullptr;
    progressHook = nullptr;
    failedOutputHook = nullptr;
    keepExisting = 0;
    ClearSettings();
    return 1;
}
