// How batch mode runs one image: the host work around the program's batch entry point. The
// launcher makes the machine (the output folder as D:, or throwaway drives for the modes that
// write nothing), turns the options into the program's policy, and hears through the callbacks
// what the program's own passes see: the configuration, the notice, each member with its DOS
// path and how it ended, with the failure's kind and member as the program recorded them. The
// host adds what only it knows (where a DOS path lands, the cause of a failed DOS call), draws
// the progress line and writes the report as the members come.
#include "launcher/batch_image.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/stop_signals.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "display/factory.h"
#include "dos/atomic_file.h"
#include "dos/handles.h"
#include "fs/dos_names.h"
#include "kernel/machine.h"
#include "launcher/batch_display.h"
#include "launcher/batch_report.h"

#include "image_format.h"
#include "program.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::batch {
namespace {

constexpr char BROKEN_SUFFIX[] = ".crc-error";
constexpr auto PROGRESS_INTERVAL = std::chrono::milliseconds(100);
constexpr int PROGRESS_WIDTH = 30;
constexpr uint8_t ATTR_DIRECTORY_BIT = 0x10;

// One line on stderr; names and causes from the archive are shown, never sent to the terminal.
void Say(const std::string& line) {
    std::fprintf(stderr, "%s\n", host::TerminalSafe(line).c_str());
}

[[noreturn]] void OutOfMemory() {
    static const char TEXT[] = "quorvane: out of memory\n";
    ssize_t ignored = write(STDERR_FILENO, TEXT, sizeof TEXT - 1);
    (void)ignored;
    _exit(EXIT_USAGE);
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

// The words of an image's own failure.
std::string ImageFailureText(FailureKind kind) {
    switch (kind) {
    case FAILURE_HEADER:
        return "a member header is damaged";
    case FAILURE_TRUNCATED:
        return "a part of the data is lost (the image is cut short)";
    case FAILURE_ALTERED:
        return "the check word does not match: the archive was altered";
    case FAILURE_OPEN:
        return "the image cannot be opened";
    default:
        return "the archive cannot be read";
    }
}

class ImageRun {
  public:
    ImageRun(const BatchOptions& options, const std::string& image, const std::string& outDir,
             bool progress, std::FILE* out)
        : options_(options), image_(image), outDir_(outDir), progress_(progress),
          writer_(options, out) {}

    int Run(ImageEnd* endOut);
    // A stop signal ends the process from inside the program: the report is still finished,
    // with what is known and the signal as the image's error.
    void Stopped(int signal);

  private:
    bool StartMachineForMode();
    bool OpenPrintHandle();
    void RunProgram();
    void Finish();
    void Fail(int code, const std::string& error);

    // The program's callbacks.
    void ConfigSeen(const BatchConfig& config);
    void ScanFinished(const BatchSummary& summary);
    void MemberSeen(const BatchMember& member);
    void FailedOutput(const char* outPath);
    void MemberFinished(const BatchMember& member, const BatchOutcome& outcome);
    void Progress(uint32_t done, uint32_t total);
    void EraseProgress();
    std::string MemberCause(const BatchOutcome& outcome);
    static bool OnDisk(const MemberReport& member);
    static bool IsDevicePath(const char* dosPath);
    static bool IsFolderByAttribute(const MemberReport& member);
    void Failed();

    const BatchOptions& options_;
    std::string image_;
    std::string outDir_;
    bool progress_;
    ReportWriter writer_;
    ImageEnd end_;
    std::unique_ptr<Throwaway> throwaway_;
    bool machineStarted_ = false;
    int16_t printHandle_ = -1;
    MemberReport member_; // the member the program is in
    bool barShown_ = false;
    std::chrono::steady_clock::time_point lastDraw_{};
};

void ImageRun::Fail(int code, const std::string& error) {
    if (!end_.error) {
        end_.error = error;
        EraseProgress();
        Say(image_ + ": " + error);
    }
    end_.exitCode = std::max(end_.exitCode, code);
}

bool ImageRun::StartMachineForMode() {
    host::MachineOptions machine;
    machine.imagePath = image_;
    machine.env = options_.env;
    std::string error;
    if (options_.mode == Mode::Extract) {
        // The first cause is the one to say (EROFS, EACCES), not the ENOENT of the check after it.
        std::error_code made;
        std::filesystem::create_directories(outDir_, made);
        std::error_code checked;
        if (!std::filesystem::is_directory(outDir_, checked)) {
            const std::error_code& cause = made ? made : checked;
            Fail(EXIT_USAGE, "cannot create the output folder '" + outDir_ + "'" +
                                 (cause ? ": " + cause.message() : std::string(": not a folder")));
            return false;
        }
        machine.machineDir = options_.machineDir;
        machine.workDir = outDir_;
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

// Print mode: the members' data goes to a DOS handle on a copy of standard output.
bool ImageRun::OpenPrintHandle() {
    host::dos::OpenHandle sink;
    sink.fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    sink.hostPath = "(standard output)";
    sink.canWrite = true;
    uint16_t handle = 0;
    if (sink.fd < 0 || host::dos::AddHandle(sink, &handle) != 0) {
        Fail(EXIT_USAGE, std::string("cannot write to standard output: ") + std::strerror(errno));
        return false;
    }
    printHandle_ = static_cast<int16_t>(handle);
    return true;
}

// ---- What the program tells ----

void ImageRun::ConfigSeen(const BatchConfig& config) {
    ConfigReport report;
    report.caption = host::AnsiToUtf8(config.caption);
    report.label = host::AnsiToUtf8(config.label);
    report.destination = host::AnsiToUtf8(config.destination);
    report.destinationExpanded = host::AnsiToUtf8(config.proposedDestination);
    report.command = host::AnsiToUtf8(config.command);
    report.flags = config.flags;
    report.attrMode = config.attrMode;
    report.checkWord = (config.flags & image_format::SFX_CHECK_WORD) != 0;
    writer_.Config(report);
    end_.archiveOffset = config.archiveOffset;
}

void ImageRun::ScanFinished(const BatchSummary& summary) {
    if (summary.checkWordCompared != 0) {
        writer_.SetCheckMatches(summary.checkWordMatches != 0);
    }
}

void ImageRun::MemberSeen(const BatchMember& member) {
    host::ClearDosFailure();
    ++end_.members;
    if (!end_.firstHeader) {
        end_.firstHeader = member.headerOffset;
    }
    end_.dataEnd = member.dataOffset + member.packed;
    member_ = MemberReport{};
    NameForReport(member.name, &member_);
    member_.method = member.method;
    member_.packed = member.packed;
    member_.size = member.size;
    member_.date = member.date;
    member_.time = member.time;
    member_.attributes = member.attributes;
    member_.crc = member.crc;
    member_.notice = member.isNotice != 0;
    member_.directory = member.isDirectory != 0;
    if (member.dosPath != nullptr) {
        member_.dosPath = host::AnsiToUtf8(member.dosPath);
    }
}

// --keep-broken: the output that failed its CRC stays, renamed; the program's delete that
// follows then finds nothing under the member's name.
void ImageRun::FailedOutput(const char* outPath) {
    std::string hostPath;
    if (!options_.keepBroken || !host::ResolveDosPath(outPath, &hostPath)) {
        return;
    }
    const std::string kept = hostPath + BROKEN_SUFFIX;
    // The old file this one replaced gets its name back; the broken one moves aside.
    if (int error = host::dos::KeepBrokenFile(hostPath, kept)) {
        member_.keptAs.clear();
        member_.cause = std::string("; not kept: ") + std::strerror(error);
        return;
    }
    member_.keptAs = kept;
}

std::string ImageRun::MemberCause(const BatchOutcome& outcome) {
    const host::DosFailure* failure = host::LastDosFailure();
    const bool onThisFile = failure != nullptr && outcome.outPath != nullptr &&
                            (failure->dosPath == outcome.outPath || failure->function == "write");
    const std::string dosCause =
        onThisFile ? "cannot " + failure->function + ": " + failure->reason : std::string();
    switch (outcome.failure) {
    case FAILURE_CRC: {
        char cause[64];
        std::snprintf(cause, sizeof cause, "CRC error (stored %04X, decoded %04X)", member_.crc,
                      outcome.decodedCrc);
        return cause + (member_.keptAs.empty() ? member_.cause : "; kept as " + member_.keptAs);
    }
    case FAILURE_OPEN:
        // No call failed on this path: it could not even be formed or its folders made.
        return onThisFile ? dosCause : "cannot create: the path is too long";
    case FAILURE_WRITE:
        return onThisFile ? dosCause : "cannot write: the disk is full";
    case FAILURE_CLOSE:
        return "cannot close: the host could not finish writing the file";
    case FAILURE_TABLE:
        return "the compressed data is damaged (bad table)";
    case FAILURE_TRUNCATED:
        return "a part of the data is lost (the image is cut short)";
    default:
        return "the member's data cannot be read";
    }
}

// What an extracted member left: its folder, or its file (a DOS device has no host path).
bool ImageRun::OnDisk(const MemberReport& member) {
    struct stat info {};
    if (member.hostPath.empty()) {
        return true;
    }
    if (stat(member.hostPath.c_str(), &info) != 0) {
        return false;
    }
    return !member.directory || S_ISDIR(info.st_mode);
}

// A DOS path whose last name is one of DOS's devices, in any folder and with any extension.
bool ImageRun::IsDevicePath(const char* dosPath) {
    if (dosPath == nullptr) {
        return false;
    }
    const char* name = dosPath;
    for (const char* at = dosPath; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/' || *at == ':') {
            name = at + 1;
        }
    }
    return host::dos::IsDeviceName(name);
}

// A member that is not the folder method but carries the directory attribute: the program makes
// a folder of that name and only checks its data.
bool ImageRun::IsFolderByAttribute(const MemberReport& member) {
    return !member.directory && (member.attributes & ATTR_DIRECTORY_BIT) != 0;
}

// The member's error line, once.
void ImageRun::Failed() {
    end_.exitCode = std::max(end_.exitCode, EXIT_MEMBER_FAILED);
    EraseProgress();
    if (options_.mode != Mode::Extract) {
        Say(image_ + ": " + member_.name + ": " + member_.cause);
        return;
    }
    if (member_.hostPath.empty()) {
        member_.hostPath = member_.dosPath.value_or("(no path)");
    }
    Say(image_ + ": " + member_.name + " -> " + member_.hostPath + ": " + member_.cause);
}

void ImageRun::MemberFinished(const BatchMember& member, const BatchOutcome& outcome) {
    // A file the close linked in names its host path; anything else is resolved again.
    host::dos::LastCommit commit;
    const bool committed = options_.mode == Mode::Extract && !member_.directory &&
                           host::dos::TakeCommitFor(outcome.outPath, &commit);
    std::string hostPath;
    if (committed) {
        member_.hostPath = commit.hostPath;
    } else if (options_.mode == Mode::Extract && outcome.outPath != nullptr &&
               host::ResolveDosPath(outcome.outPath, &hostPath)) {
        member_.hostPath = hostPath;
    }
    switch (outcome.outcome) {
    case OUTCOME_LISTED:
        member_.status =
            options_.mode == Mode::Extract && end_.exitCode != EXIT_OK && !member_.notice
                ? MemberStatus::Skipped
                : MemberStatus::Listed;
        break;
    case OUTCOME_TESTED:
        member_.status = MemberStatus::Ok;
        break;
    case OUTCOME_EXTRACTED:
        member_.status = MemberStatus::Extracted;
        if (IsDevicePath(outcome.outPath)) {
            // DOS gave the data to its device: no file of that name is on the host.
            member_.status = MemberStatus::Device;
            member_.hostPath.clear();
        } else if (committed && commit.error == 0) {
            // Linked under its name, or kept out by the file another writer made meanwhile.
            if (commit.nameTaken) {
                member_.status = MemberStatus::Kept;
            }
        } else if (!member_.directory && host::dos::NameTakenByAnother(member_.hostPath)) {
            // Another run made the name while this one wrote it: its file stayed.
            member_.status = MemberStatus::Kept;
        } else if (!OnDisk(member_)) {
            member_.status = MemberStatus::Failed;
            member_.cause = member_.directory ? "cannot make the folder: something else is there"
                                              : "the file is not there after writing";
            Failed();
        } else if (IsFolderByAttribute(member_) && member_.size != 0) {
            member_.note = "a folder (directory attribute): its " + std::to_string(member_.size) +
                           " bytes of data were checked, not written, since a folder holds no data";
        }
        break;
    case OUTCOME_KEPT:
        member_.status = member_.notice ? MemberStatus::Listed : MemberStatus::Kept;
        break;
    case OUTCOME_NOT_SELECTED:
        member_.status = MemberStatus::NotSelected;
        break;
    case OUTCOME_FAILED:
        member_.status = MemberStatus::Failed;
        member_.cause = MemberCause(outcome);
        Failed();
        break;
    }
    (void)member;
    if (options_.mode == Mode::List && member_.status == MemberStatus::NotSelected) {
        return;
    }
    if (options_.mode != Mode::Print) {
        writer_.Member(member_);
    }
    host::ClearDosFailure();
}

// ---- Progress on a terminal ----

void ImageRun::Progress(uint32_t done, uint32_t total) {
    if (!progress_) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (barShown_ && now - lastDraw_ < PROGRESS_INTERVAL) {
        return;
    }
    lastDraw_ = now;
    const int filled =
        total == 0 ? 0 : static_cast<int>(static_cast<uint64_t>(done) * PROGRESS_WIDTH / total);
    std::string bar(static_cast<size_t>(std::min(filled, PROGRESS_WIDTH)), '#');
    bar.resize(PROGRESS_WIDTH, '.');
    const unsigned percent =
        total == 0 ? 0 : static_cast<unsigned>(static_cast<uint64_t>(done) * 100 / total);
    std::fprintf(stderr, "\r[%s] %3u%%  %s\033[K", bar.c_str(), std::min(percent, 100u),
                 host::TerminalSafe(member_.name).c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void ImageRun::EraseProgress() {
    if (barShown_) {
        std::fputs("\r\033[K", stderr);
        barShown_ = false;
    }
}

// ---- The run ----

BatchTask TaskFor(Mode mode) {
    switch (mode) {
    case Mode::Test:
        return BATCH_TEST;
    case Mode::Extract:
        return BATCH_EXTRACT;
    case Mode::Print:
        return BATCH_PRINT;
    default:
        return BATCH_LIST;
    }
}

BatchOverwrite OverwriteFor(Overwrite overwrite) {
    switch (overwrite) {
    case Overwrite::All:
        return BATCH_REPLACE_ALL;
    case Overwrite::Newer:
        return BATCH_REPLACE_OLDER;
    case Overwrite::Never:
        break;
    }
    return BATCH_KEEP_EXISTING;
}

// The callbacks reach the run through the table's user pointer.
ImageRun* RunOf(void* user) {
    return static_cast<ImageRun*>(user);
}

void ImageRun::RunProgram() {
    std::vector<const char*> include;
    std::vector<const char*> exclude;
    std::vector<std::string> includeAnsi;
    std::vector<std::string> excludeAnsi;
    for (const std::string& pattern : options_.include) {
        includeAnsi.push_back(host::Utf8ToAnsi(pattern));
    }
    for (const std::string& pattern : options_.exclude) {
        excludeAnsi.push_back(host::Utf8ToAnsi(pattern));
    }
    for (const std::string& pattern : includeAnsi) {
        include.push_back(pattern.c_str());
    }
    for (const std::string& pattern : excludeAnsi) {
        exclude.push_back(pattern.c_str());
    }
    std::vector<uint8_t> hits(include.size(), 0);
    BatchPolicy policy{};
    policy.task = TaskFor(options_.mode);
    policy.overwrite = OverwriteFor(options_.overwrite);
    policy.keepGoing = options_.keepGoing ? 1 : 0;
    policy.include = include.data();
    policy.includeCount = static_cast<uint16_t>(include.size());
    policy.includeHits = hits.data();
    policy.exclude = exclude.data();
    policy.excludeCount = static_cast<uint16_t>(exclude.size());
    policy.printHandle = printHandle_;

    BatchCallbacks callbacks{};
    callbacks.user = this;
    callbacks.configSeen = [](void* user, const BatchConfig* config) {
        RunOf(user)->ConfigSeen(*config);
    };
    callbacks.noticeSeen = [](void* user, const char* text) {
        RunOf(user)->writer_.Notice(host::AnsiToUtf8(text));
    };
    callbacks.scanFinished = [](void* user, const BatchSummary* summary) {
        RunOf(user)->ScanFinished(*summary);
    };
    callbacks.memberSeen = [](void* user, const BatchMember* member) {
        RunOf(user)->MemberSeen(*member);
    };
    callbacks.failedOutput = [](void* user, const BatchMember*, const char* outPath) {
        RunOf(user)->FailedOutput(outPath);
    };
    callbacks.memberFinished = [](void* user, const BatchMember* member,
                                  const BatchOutcome* outcome) {
        RunOf(user)->MemberFinished(*member, *outcome);
    };
    callbacks.progress = [](void* user, uint32_t done, uint32_t total) {
        RunOf(user)->Progress(done, total);
    };

    BatchSummary summary{};
    if (BATCHMAIN(PROGRAM_INSTANCE, &policy, &callbacks, &summary) == 0) {
        Fail(EXIT_USAGE, "not enough memory for the program's record");
        return;
    }
    if (summary.failure != FAILURE_NONE) {
        std::string text = ImageFailureText(summary.failure);
        struct stat info {};
        const uint64_t imageSize =
            stat(image_.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
        if (imageSize > UINT32_MAX) {
            // DOS sees the file's size cut to 32 bits: what looks cut short is too large.
            text = "the image is " + std::to_string(imageSize) +
                   " bytes, larger than DOS files can be (4 GiB - 1)";
        }
        if (summary.failedMember != NO_MEMBER) {
            text += " (member " + std::to_string(summary.failedMember + 1) + ")";
            if (options_.mode == Mode::Extract && options_.keepGoing) {
                text += "; nothing from there on could be read";
            }
        }
        Fail(EXIT_BAD_ARCHIVE, text);
    }
    if (summary.archiveSize != 0) {
        end_.archiveSize = summary.archiveSize;
    }
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i] == 0) {
            end_.exitCode = std::max(end_.exitCode, EXIT_MEMBER_FAILED);
            Say(image_ + ": no member matches '" + options_.include[i] + "'");
        }
    }
}

// The image being run in this process, for the stop hook (hooks stay registered for the process).
ImageRun* runningImage = nullptr;

void ImageRun::Stopped(int signal) {
    const char* name = sigabbrev_np(signal);
    EraseProgress();
    end_.error =
        "stopped by " + (name != nullptr ? "SIG" + std::string(name) : std::to_string(signal));
    end_.exitCode = 128 + signal;
    if (options_.mode != Mode::Print) {
        writer_.End(end_);
    }
    throwaway_.reset();
}

int ImageRun::Run(ImageEnd* endOut) {
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        host::AddTaskExitHook([](int) {
            if (runningImage != nullptr && host::PendingStopSignal() != 0) {
                ImageRun* run = runningImage;
                runningImage = nullptr;
                run->Stopped(host::PendingStopSignal());
            }
        });
    }
    runningImage = this;
    writer_.Begin(image_, outDir_);
    if (StartMachineForMode() && (options_.mode != Mode::Print || OpenPrintHandle())) {
        host::InstallDisplay(std::make_unique<BatchDisplay>([this](const host::RunRequest& run) {
            const std::string command = run.file + (run.params ? " " + *run.params : "");
            end_.commandNotStarted =
                host::AnsiToUtf8(command) + " (in " + host::AnsiToUtf8(run.dir) + ")";
        }));
        RunProgram();
    }
    EraseProgress();
    if (options_.mode != Mode::Print) {
        writer_.End(end_);
        if (!writer_.Written()) {
            Say(image_ + ": cannot write the report to standard output");
            end_.exitCode = std::max(end_.exitCode, EXIT_USAGE);
        }
    } else if (std::fflush(stdout) != 0) {
        end_.exitCode = std::max(end_.exitCode, EXIT_USAGE);
    }
    if (machineStarted_) {
        host::StopMachine();
    }
    runningImage = nullptr;
    if (endOut != nullptr) {
        *endOut = end_;
    }
    return end_.exitCode;
}

} // namespace

void ExitWhenOutOfMemory() {
    std::set_new_handler(OutOfMemory);
}

int RunImage(const BatchOptions& options, const std::string& image, const std::string& outDir,
             bool progress, std::FILE* out, ImageEnd* end) {
    ImageRun run(options, image, outDir, progress, out);
    return run.Run(end);
}

} // namespace quorvane::batch
