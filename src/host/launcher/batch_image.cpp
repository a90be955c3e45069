// How batch mode drives the program. Every step is the program's own: LoadConfig reads the
// block, the scan pass (ProcessArchive with PASS_SCAN) judges the archive and shows the notice,
// ReadMemberHeader and BuildOutputPath give each member and the path the program would write for
// destination D:\, DecodeCurrentMember decodes with the CRC sink, and the extract pass
// (ProcessArchive with PASS_EXTRACT) writes the files. Batch mode only answers the boxes, through
// its display, and says what happened.
//
// Going on past a failed member: the program's pass ends at a member that fails (a CRC error or a
// file that cannot be created returns from the pass; a write error or damaged data ends the task
// through AbortExtraction, which here throws TaskExited once the record is released). Every
// header gives its member's packed size, so the next header's offset is known from the walk, and
// the next segment is the program's own pass again, started there.
#include "launcher/batch_image.h"

#include "display/factory.h"
#include "dos/atomic_file.h"
#include "dos/handles.h"
#include "dos/host_messages.h"
#include "dos/terminal_text.h"
#include "kernel/machine.h"
#include "kernel/machine_state.h"
#include "launcher/batch_display.h"

#include "base/context.h"
#include "base/errors.h"
#include "decode/crc_sink.h"
#include "decode/member_decoder.h"
#include "engine/archive_pass.h"
#include "engine/member_header.h"
#include "engine/member_output.h"
#include "paths/dir_variables.h"
#include "paths/string_helpers.h"
#include "platform/files.h"
#include "startup/config.h"
#include "ui/progress.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::batch {
namespace {

constexpr HINSTANCE PROGRAM_INSTANCE = 0x0100;
constexpr char DESTINATION[] = "D:\\";
constexpr char DIRECTORY_METHOD = 'd';
constexpr UINT ICON_MASK = 0xF0;
constexpr char BROKEN_SUFFIX[] = ".crc-error";
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);
constexpr int PROGRESS_WIDTH = 30;

// One line on stderr; names and causes from the archive are shown, never sent to the terminal.
void Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", host::TerminalSafe(line).c_str());
}

// A text from a fixed field of the block: at most its size, the terminator not required.
std::string FieldText(const char* field, size_t size) {
    return host::AnsiToUtf8(std::string(field, strnlen(field, size)));
}

bool EndsWith(const std::string& text, const char* suffix) {
    return text.ends_with(suffix);
}

// The '\' form of a path the program writes with '/', as DOS shows it.
std::string DosForm(const std::string& programPath) {
    std::vector<char> copy(programPath.begin(), programPath.end());
    copy.push_back('\0');
    ConvertSeparators(copy.data(), '\\');
    return host::AnsiToUtf8(copy.data());
}

u32 StampValue(u16 date, u16 time) {
    return (static_cast<u32>(date) << 16) | time;
}

// A C: and D: of their own for the modes that write nothing, removed afterwards.
class Throwaway {
  public:
    bool Create(std::string* error) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/quorvane-batch-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr) {
            *error = "cannot make a scratch folder in " + pattern + ": " + std::strerror(errno);
            return false;
        }
        root_ = name.data();
        std::error_code code;
        std::filesystem::create_directory(root_ / "c", code);
        std::filesystem::create_directory(root_ / "d", code);
        return true;
    }
    ~Throwaway() {
        if (!root_.empty()) {
            std::error_code code;
            std::filesystem::remove_all(root_, code);
        }
    }
    std::string Drive(const char* letter) const { return (root_ / letter).string(); }

  private:
    std::filesystem::path root_;
};

// A handle whose writes are discarded: the CRC sink counts only what it writes, so test mode
// decodes into this.
i16 OpenDiscardingHandle() {
    uint16_t handle = 0;
    return host::dos::AddDiscardingHandle(&handle) == 0 ? static_cast<i16>(handle) : NO_FILE;
}

enum class Phase { Scan, Walk, Members };

class ImageRun final : public BatchListener {
  public:
    ImageRun(const BatchOptions& options, const std::string& image, const std::string& outDir,
             bool progress)
        : options_(options), progress_(progress) {
        report_.image = image;
        report_.mode = options.mode;
        report_.outDir = outDir;
    }

    ImageReport Run();

    int16_t Answer(const host::MessageBoxView& box) override;
    void Progress() override;
    void CommandNotStarted(const host::RunRequest& request) override;

  private:
    bool CheckImageFile();
    bool StartMachineForMode();
    void ReadConfig();
    void Scan();
    void Walk();
    // Runs segment(from) from the first member on; after a member failure, with keepGoing, again
    // from the member behind it. A segment returns true when it reached the end of the archive.
    void RunSegments(bool keepGoing, const std::function<bool(size_t)>& segment);
    bool TestSegment(size_t from);
    bool ExtractSegment(size_t from);
    void Finish();

    void ErrorBox(const std::string& text);
    int16_t AnswerOverwrite();
    bool OpenRecord();
    void MemberFailed(size_t index, const std::string& cause);
    std::string MemberCause(const std::string& text);
    std::string KeepBroken(const std::string& hostPath);
    std::optional<u32> ArchivePosition() const;
    std::optional<size_t> CurrentMember() const;
    void Fail(int code, const std::string& error);
    void EraseProgress();

    const BatchOptions& options_;
    bool progress_;
    ImageReport report_;
    Phase phase_ = Phase::Scan;
    std::optional<size_t> failedAt_; // the member the current segment stopped at
    std::unique_ptr<Throwaway> throwaway_;
    bool machineStarted_ = false;
    bool barShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

void ImageRun::Fail(int code, const std::string& error) {
    if (!report_.error) {
        report_.error = error;
        Say(report_.image + ": " + error);
    }
    report_.exitCode = std::max(report_.exitCode, code);
}

bool ImageRun::CheckImageFile() {
    struct stat info {};
    const std::string& path = report_.image;
    if (stat(path.c_str(), &info) != 0) {
        Fail(EXIT_USAGE, std::string("cannot read the image: ") + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        Fail(EXIT_USAGE, "cannot read the image: not a regular file");
        return false;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(EXIT_USAGE, std::string("cannot read the image: ") + std::strerror(errno));
        return false;
    }
    char signature[2] = {};
    const ssize_t got = read(fd, signature, sizeof signature);
    close(fd);
    if (got != 2 || signature[0] != 'M' || signature[1] != 'Z') {
        Fail(EXIT_BAD_ARCHIVE, "not an image (no MZ signature)");
        return false;
    }
    return true;
}

bool ImageRun::StartMachineForMode() {
    host::MachineOptions machine;
    machine.imagePath = report_.image;
    machine.env = options_.env;
    std::string error;
    if (options_.mode == Mode::Extract) {
        std::error_code code;
        std::filesystem::create_directories(report_.outDir, code);
        if (!std::filesystem::is_directory(report_.outDir, code)) {
            Fail(EXIT_USAGE, "cannot create the output folder '" + report_.outDir + "'" +
                                 (code ? ": " + code.message() : std::string(": not a folder")));
            return false;
        }
        machine.machineDir = options_.machineDir;
        machine.workDir = report_.outDir;
    } else {
        throwaway_ = std::make_unique<Throwaway>();
        if (!throwaway_->Create(&error)) {
            Fail(EXIT_USAGE, error);
            return false;
        }
        machine.machineDir = throwaway_->Drive("c");
        machine.workDir = throwaway_->Drive("d");
    }
    if (!host::StartMachine(machine, &error)) {
        Fail(EXIT_USAGE, error);
        return false;
    }
    machineStarted_ = true;
    return true;
}

void ImageRun::ReadConfig() {
    const SfxConfig& block = ctx->config;
    ConfigReport config;
    config.caption = FieldText(block.caption, sizeof block.caption);
    config.label = FieldText(block.dirLabel, sizeof block.dirLabel);
    config.destination = FieldText(block.defaultDir, sizeof block.defaultDir);
    config.command = FieldText(block.runCommand, sizeof block.runCommand);
    config.flags = block.flags;
    config.attrMode = block.attrMode;
    config.checkWord = (block.flags & SFX_CHECK_WORD) != 0;
    // The destination the main dialog would propose, as start-up works it out.
    char proposed[DEST_DIR_SIZE] = {};
    std::memcpy(proposed, block.defaultDir, sizeof proposed - 1);
    ExpandDirVariable(proposed, sizeof proposed, "");
    if (proposed[0] == '\0') {
        GetCurrentDir(proposed, sizeof proposed);
    }
    config.destinationExpanded = host::AnsiToUtf8(proposed);
    report_.config = config;
}

void ImageRun::Scan() {
    phase_ = Phase::Scan;
    bool passed = false;
    try {
        passed = ProcessArchive(0, PASS_SCAN) != 0;
    } catch (const host::TaskExited&) {
        OpenRecord(); // the notice's data was damaged; the walk still lists the members
    }
    if (!passed) {
        Fail(EXIT_BAD_ARCHIVE, "the archive cannot be read");
    } else if (report_.config->checkWord) {
        report_.config->checkMatches = true; // a word that differs fails the pass
    }
}

void ImageRun::Walk() {
    phase_ = Phase::Walk;
    if (ctx == nullptr || OpenArchive() == 0) {
        return;
    }
    for (;;) {
        u32 start = 0;
        if (DosSeek(ctx->archiveFile, 0, SEEK_FROM_CURRENT, &start) != 0 ||
            ReadMemberHeader() != HEADER_MEMBER) {
            break;
        }
        MemberReport member;
        member.name = host::AnsiToUtf8(MemberName());
        member.method = std::string(reinterpret_cast<const char*>(ctx->header + HDR_METHOD), 5);
        member.packed = MemberPackedSize();
        member.size = MemberUnpackedSize();
        member.date = MemberDosDate();
        member.time = MemberDosTime();
        member.attributes = MemberAttribute();
        member.crc = ctx->headerCrc;
        member.headerStart = start;
        member.dataStart = start + ctx->header[HDR_SIZE] + 2;
        member.notice = std::strcmp(MemberName(), "!") == 0;
        member.directory = MemberMethodChar() == DIRECTORY_METHOD;
        if (!member.notice) {
            lstrcpy(ctx->destDir, DESTINATION);
            if (BuildOutputPath() != 0) {
                member.programPath = ctx->outPath;
                member.dosPath = DosForm(member.programPath);
            }
        }
        report_.members.push_back(member);
        if (SkipMemberData() == 0) {
            break;
        }
    }
    DosClose(ctx->archiveFile);
    ctx->archiveFile = NO_FILE;
}

void ImageRun::RunSegments(bool keepGoing, const std::function<bool(size_t)>& segment) {
    phase_ = Phase::Members;
    std::vector<MemberReport>& members = report_.members;
    size_t from = 0;
    for (;;) {
        failedAt_.reset();
        host::ClearDosFailure();
        if (from > 0) {
            // The check word stands only before the first header.
            ctx->config.archiveOffset = members[from].headerStart;
            ctx->config.flags = static_cast<u8>(ctx->config.flags & ~SFX_CHECK_WORD);
        }
        bool reachedEnd = false;
        try {
            reachedEnd = segment(from);
        } catch (const host::TaskExited&) {
            // AbortExtraction released the record; the next segment needs a fresh one.
            if (!OpenRecord()) {
                Fail(EXIT_MEMBER_FAILED, "not enough memory to go on");
                return;
            }
        }
        // Extract: what the pass went through and did not keep or fail, it wrote.
        const size_t end = reachedEnd ? members.size() : failedAt_.value_or(from);
        for (size_t i = from; i < end && options_.mode == Mode::Extract; ++i) {
            if (members[i].status == MemberStatus::Listed && !members[i].notice) {
                members[i].status = MemberStatus::Extracted;
            }
        }
        if (reachedEnd || !failedAt_) {
            if (!reachedEnd && !report_.error) {
                Fail(EXIT_BAD_ARCHIVE, "the archive cannot be read to its end");
            }
            return;
        }
        from = *failedAt_ + 1;
        if (!keepGoing || from >= members.size()) {
            for (size_t i = from; i < members.size(); ++i) {
                if (!members[i].notice) {
                    members[i].status = MemberStatus::Skipped;
                }
            }
            return;
        }
    }
}

bool ImageRun::TestSegment(size_t from) {
    std::vector<MemberReport>& members = report_.members;
    if (OpenArchive() == 0) {
        return false;
    }
    BuildCrcTable(CRC_POLYNOMIAL); // as the passes do: a record made after an abort has none
    bool readable = true;
    for (size_t index = from; index < members.size(); ++index) {
        if (ReadMemberHeader() != HEADER_MEMBER) {
            readable = false;
            break;
        }
        if (members[index].notice || members[index].directory) {
            if (SkipMemberData() == 0) {
                readable = false;
                break;
            }
            continue;
        }
        ctx->outFile = OpenDiscardingHandle();
        DecodeCurrentMember();
        DosClose(ctx->outFile);
        ctx->outFile = NO_FILE;
        if (ctx->crc != ctx->headerCrc) {
            char cause[64];
            std::snprintf(cause, sizeof cause, "CRC error (stored %04X, decoded %04X)",
                          ctx->headerCrc, ctx->crc);
            MemberFailed(index, cause);
        } else {
            members[index].status = MemberStatus::Ok;
        }
    }
    DosClose(ctx->archiveFile);
    ctx->archiveFile = NO_FILE;
    // Failures of single members were counted above; test mode goes on past them all.
    failedAt_.reset();
    return readable;
}

bool ImageRun::ExtractSegment(size_t) {
    // Every existing file is put to the overwrite question, which the display answers by the
    // policy, so that each kept file is known by name.
    overwriteAll = 0;
    keepNewer = 0;
    lstrcpy(ctx->destDir, DESTINATION);
    return ProcessArchive(0, PASS_EXTRACT) != 0;
}

void ImageRun::Finish() {
    EraseProgress();
    bool anyFailed = false;
    for (MemberReport& member : report_.members) {
        anyFailed = anyFailed || member.status == MemberStatus::Failed;
        if (report_.mode == Mode::Extract && member.hostPath.empty() && !member.notice &&
            !member.programPath.empty()) {
            host::ResolveDosPath(member.programPath.c_str(), &member.hostPath);
        }
        // Another run made the name while this one wrote it: its file stayed.
        if (member.status == MemberStatus::Extracted &&
            host::dos::NameTakenByAnother(member.hostPath)) {
            member.status = MemberStatus::Kept;
        }
    }
    // The program starts the command only after a pass without failures.
    if (anyFailed) {
        report_.commandNotStarted.reset();
    }
    if (ctx != nullptr) {
        ReleaseRecord();
    }
    if (machineStarted_) {
        host::StopMachine();
    }
}

ImageReport ImageRun::Run() {
    if (!CheckImageFile() || !StartMachineForMode()) {
        return report_;
    }
    host::InstallDisplay(std::make_unique<BatchDisplay>(this));
    host::SetTaskExitThrows(true);
    hInstance = PROGRAM_INSTANCE;
    if (!OpenRecord()) {
        Fail(EXIT_BAD_ARCHIVE, "not enough memory");
        Finish();
        return report_;
    }
    ReadConfig();
    Scan();
    Walk();
    if (!report_.error && options_.mode == Mode::Test) {
        RunSegments(true, [this](size_t from) { return TestSegment(from); });
    } else if (!report_.error && options_.mode == Mode::Extract) {
        RunSegments(options_.keepGoing, [this](size_t from) { return ExtractSegment(from); });
    }
    Finish();
    return report_;
}

// ---- The program's questions ----

int16_t ImageRun::Answer(const host::MessageBoxView& box) {
    const UINT icon = box.style & ICON_MASK;
    if (icon == MB_ICONQUESTION && box.buttons.size() == 2) {
        report_.notice = host::AnsiToUtf8(box.text); // only the notice asks Yes or No
        return IDYES;
    }
    if (icon == MB_ICONQUESTION) {
        return AnswerOverwrite();
    }
    if (icon == MB_ICONHAND) {
        ErrorBox(box.text);
        return IDOK;
    }
    return box.defaultButton;
}

int16_t ImageRun::AnswerOverwrite() {
    bool replace = options_.overwrite == Overwrite::All;
    if (options_.overwrite == Overwrite::Newer) {
        u16 date = 0;
        u16 time = 0;
        // As the program's own rule has it, a file whose stamp cannot be read counts as newer.
        replace = ReadFileStamp(ctx->outPath, &date, &time) != 0 &&
                  StampValue(date, time) < StampValue(MemberDosDate(), MemberDosTime());
    }
    const std::optional<size_t> index = CurrentMember();
    if (!replace && index) {
        MemberReport& member = report_.members[*index];
        member.status = MemberStatus::Kept;
        host::ResolveDosPath(ctx->outPath, &member.hostPath);
    }
    return replace ? IDYES : IDNO;
}

void ImageRun::ErrorBox(const std::string& text) {
    struct Archive {
        const char* message;
        const char* cause;
    };
    static const Archive ARCHIVE_ERRORS[] = {
        {MSG_BAD_HEADER, "a member header is damaged"},
        {MSG_DATA_LOST, "a part of the data is lost (the image is cut short)"},
        {MSG_ALTERED, "the check word does not match: the archive was altered"},
    };
    for (const Archive& error : ARCHIVE_ERRORS) {
        if (EndsWith(text, error.message)) {
            if (std::strcmp(error.message, MSG_ALTERED) == 0 && report_.config) {
                report_.config->checkMatches = false;
            }
            Fail(EXIT_BAD_ARCHIVE, error.cause);
            return;
        }
    }
    const bool archiveOpen = ctx != nullptr && ctx->archiveFile != NO_FILE;
    const std::optional<size_t> index = CurrentMember();
    if (phase_ != Phase::Members || !archiveOpen || !index) {
        Fail(EXIT_BAD_ARCHIVE, EndsWith(text, MSG_OPEN_ERROR) ? "the image cannot be opened"
                                                              : "the archive cannot be read");
        return;
    }
    MemberFailed(*index, MemberCause(text));
}

std::string ImageRun::MemberCause(const std::string& text) {
    const host::DosFailure* failure = host::LastDosFailure();
    const bool onThisFile =
        failure != nullptr && (failure->dosPath == ctx->outPath || failure->function == "write");
    const std::string dosCause =
        onThisFile ? "cannot " + failure->function + ": " + failure->reason : std::string();
    host::ClearDosFailure();
    if (EndsWith(text, MSG_CRC_ERROR)) {
        char cause[64];
        std::snprintf(cause, sizeof cause, "CRC error (stored %04X, decoded %04X)", ctx->headerCrc,
                      ctx->crc);
        std::string hostPath;
        if (options_.keepBroken && host::ResolveDosPath(ctx->outPath, &hostPath)) {
            return cause + KeepBroken(hostPath);
        }
        return cause;
    }
    if (EndsWith(text, MSG_OPEN_ERROR)) {
        // No call failed on this path: it could not even be formed or its folders made.
        return onThisFile ? dosCause : "cannot create: the path is too long";
    }
    if (EndsWith(text, MSG_WRITE_ERROR)) {
        return onThisFile ? dosCause : "cannot write: the disk is full";
    }
    if (EndsWith(text, MSG_CLOSE_ERROR)) {
        return "cannot close: the host could not finish writing the file";
    }
    if (EndsWith(text, MSG_BAD_TABLE)) {
        return "the compressed data is damaged (bad table)";
    }
    if (EndsWith(text, MSG_READ_ERROR)) {
        return "the member's data cannot be read";
    }
    return host::AnsiToUtf8(text);
}

// The output that failed its CRC stays, renamed, for salvage; the program's delete that follows
// then finds nothing under the member's name.
std::string ImageRun::KeepBroken(const std::string& hostPath) {
    const std::string kept = hostPath + BROKEN_SUFFIX;
    if (int error = host::dos::KeepBrokenFile(hostPath, kept)) {
        return std::string("; not kept: ") + std::strerror(error);
    }
    const std::optional<size_t> index = CurrentMember();
    if (index) {
        report_.members[*index].keptAs = kept;
    }
    return "; kept as " + kept;
}

// The record as start-up makes it: the program's own file and its configuration.
bool ImageRun::OpenRecord() {
    if (CreateRecord() == 0) {
        return false;
    }
    dirFromCmdLine = 0;
    GetModuleFileName(hInstance, ctx->archivePath, sizeof ctx->archivePath);
    LoadConfig();
    // The decoder reports each block through the program's progress report, whose message pump
    // is where the progress bar is drawn (BatchDisplay::NextInput).
    progressHook = ShowProgress;
    return true;
}

void ImageRun::MemberFailed(size_t index, const std::string& cause) {
    MemberReport& member = report_.members[index];
    member.status = MemberStatus::Failed;
    member.cause = cause;
    failedAt_ = index;
    report_.exitCode = std::max(report_.exitCode, EXIT_MEMBER_FAILED);
    EraseProgress();
    if (options_.mode == Mode::Test) {
        Say(report_.image + ": " + member.name + ": " + cause);
        return;
    }
    if (ctx->outPath[0] == '\0' || !host::ResolveDosPath(ctx->outPath, &member.hostPath)) {
        member.hostPath = member.dosPath.value_or("(no path)");
    }
    Say(report_.image + ": " + member.name + " -> " + member.hostPath + ": " + cause);
}

void ImageRun::CommandNotStarted(const host::RunRequest& request) {
    std::string command = request.file + (request.params ? " " + *request.params : "");
    report_.commandNotStarted =
        host::AnsiToUtf8(command) + " (in " + host::AnsiToUtf8(request.dir) + ")";
}

// ---- Where the pass stands ----

std::optional<u32> ImageRun::ArchivePosition() const {
    u32 position = 0;
    if (ctx == nullptr || ctx->archiveFile == NO_FILE ||
        DosSeek(ctx->archiveFile, 0, SEEK_FROM_CURRENT, &position) != 0) {
        return std::nullopt;
    }
    return position;
}

// The member whose data the pass is in (or has just read to its end, or stands before).
std::optional<size_t> ImageRun::CurrentMember() const {
    const std::optional<u32> position = ArchivePosition();
    const std::vector<MemberReport>& members = report_.members;
    if (!position || members.empty()) {
        return std::nullopt;
    }
    auto after =
        std::upper_bound(members.begin(), members.end(), *position,
                         [](u32 at, const MemberReport& member) { return at < member.dataStart; });
    if (after == members.begin()) {
        return std::nullopt;
    }
    return static_cast<size_t>(after - members.begin() - 1);
}

// ---- Progress on a terminal ----

void ImageRun::Progress() {
    if (!progress_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (barShown_ && now - lastDraw_ < PROGRESS_INTERVAL) {
        return;
    }
    lastDraw_ = now;
    const std::optional<u32> position = ArchivePosition();
    const std::optional<size_t> index = CurrentMember();
    const u32 total = ctx->archiveLength;
    const u32 done = position.value_or(0);
    const int filled =
        total == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(done) * PROGRESS_WIDTH / total);
    std::string bar(static_cast<size_t>(std::min(filled, PROGRESS_WIDTH)), '#');
    bar.resize(PROGRESS_WIDTH, '.');
    const unsigned percent =
        total == 0 ? 0 : static_cast<unsigned>(static_cast<uint64_t>(done) * 100 / total);
    std::fprintf(stderr, "\r[%s] %3u%%  %s\033[K", bar.c_str(), std::min(percent, 100u),
                 host::TerminalSafe(index ? report_.members[*index].name : "").c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void ImageRun::EraseProgress() {
    if (barShown_) {
        std::fputs("\r\033[K", stderr);
        barShown_ = false;
    }
}

} // namespace

ImageReport RunImage(const BatchOptions& options, const std::string& image,
                     const std::string& outDir, bool progress) {
    ImageRun run(options, image, outDir, progress);
    return run.Run();
}

} // namespace quorvane::batch
