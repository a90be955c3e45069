/*
 * Rebuilds an emulated machine on empty drives for each fuzz input and afterwards checks that the
 * run left nothing behind. The constructor sets process-wide state once: the private directory,
 * task exits as exceptions and a file size limit. Start must come before a run because it
 * allocates the record behind ctx, and Finish must come after it because it releases that record
 * before counting leftovers. Boxes shown in between are answered by the silent display and
 * collected in one static list. A failed check aborts the process.
 */
#include "fuzz_machine.h"

#include "display/factory.h"
#include "dos/handles.h"
#include "kernel/global_memory.h"
#include "user/display.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sys/resource.h>

namespace fuzzing {
namespace {

namespace fs = std::filesystem;

constexpr HINSTANCE PROGRAM_INSTANCE = 0x0100;
// Output files cannot grow past this: a member that claims more fails with "Writting Error"
// instead of filling the disk.
constexpr rlim_t FILE_SIZE_LIMIT = 64u << 20;

// Kept outside the display because InstallDisplay takes the display over, while Boxes() still has
// to read the list.
std::vector<ShownBox>& ShownBoxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
}

// Answers every box with its default button and never offers input; starts nothing.
class SilentDisplay : public host::Display {
  public:
    // Each reading moves the clock on by 10, so time depends on the number of calls and not on the
    // host's speed.
    uint32_t Now() override { return clock_ += 10; }
    std::optional<host::InputEvent> NextInput(const host::InputWait& wait) override {
        std::optional<host::DialogView> dialog = host::WaitingBox(wait);
        if (!dialog) {
            return std::nullopt;
        }
        const host::MessageBoxView& box = *dialog->box;
        ShownBoxes().push_back({box.text, box.caption, box.style});
        return host::ClickButton(dialog->hwnd, box.defaultButton);
    }
    bool ConsentToRun(const host::RunRequest&) override { return false; }

  private:
    uint32_t clock_ = 0;
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

void Fault(const std::string& what) {
    std::fprintf(stderr, "==quorvane-fuzz== fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Works bit by bit, low bit first, from 0 and with no final inversion, so empty input gives 0. The
// single byte 0x01 gives 0xC0C1.
uint16_t Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<uint16_t>(crc >> 1);
        }
    }
    return crc;
}

FuzzMachine::FuzzMachine() {
    // mkdtemp replaces the X's in place, so the string holds the real directory name afterwards.
    std::string pattern = (fs::temp_directory_path() / "quorvane-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        Fault("cannot make the private directory");
    }
    root_ = pattern;
    host::SetTaskExitThrows(true);
    // By default the signal would kill the process at the limit; ignored, the write fails and the
    // program sees an error.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = FILE_SIZE_LIMIT;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The machine's own state may be gone by now (static objects end in reverse order), so only the
// host directory is removed.
FuzzMachine::~FuzzMachine() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

const std::vector<ShownBox>& FuzzMachine::Boxes() const {
    return ShownBoxes();
}

bool FuzzMachine::Start(const std::string& image) {
    host::StopMachine();
    std::error_code code;
    // Removal errors can be ignored: create_directories returns false for a directory that still
    // exists, so a leftover makes Start fail.
    fs::remove_all(DriveC(), code);
    fs::remove_all(DriveD(), code);
    fs::remove_all(root_ / "outside", code);
    // A bystander beside the drives: nothing the program does may reach it.
    if (!fs::create_directories(DriveC(), code) || !fs::create_directories(DriveD(), code) ||
        !fs::create_directories(root_ / "outside", code)) {
        return false;
    }
    fs::path imagePath = DriveD() / "PROGRAM.EXE";
    WriteBytes(imagePath, image);

    host::MachineOptions options;
    options.machineDir = DriveC().string();
    options.workDir = DriveD().string();
    options.imagePath = imagePath.string();
    std::string error;
    if (!host::StartMachine(options, &error)) {
        Fault("the machine does not start: " + error);
    }
    host::InstallDisplay(std::make_unique<SilentDisplay>());
    ShownBoxes().clear();
    exitCode_ = -1;

    ClearSettings();
    hInstance = PROGRAM_INSTANCE;
    Check(CreateRecord() != 0, "no memory for the record and the window");
    // Needs the record from CreateRecord, since the path is written into it.
    GetModuleFileName(hInstance, ctx->archivePath, sizeof ctx->archivePath);
    return true;
}

void FuzzMachine::Finish() {
    // ctx is null after a run that ended the task; the checks below still apply.
    if (ctx != nullptr) {
        Check(ctx->archiveFile == NO_FILE, "the archive file was left open");
        Check(ctx->outFile == NO_FILE, "an output file was left open");
        ReleaseRecord();
    }
    Check(host::GlobalBlocksInUse() == 0, "a memory block was not released");
    for (uint16_t h = host::dos::FIRST_FILE_HANDLE;
         h < host::dos::FIRST_FILE_HANDLE + host::dos::MAX_OPEN_FILES; ++h) {
        Check(host::dos::FindHandle(h) == nullptr, "a DOS handle was left open");
    }
    std::set<std::string> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        entries.insert(entry.path().filename().string());
    }
    // Comparing whole sets also catches a drive directory that was deleted.
    Check(entries == std::set<std::string>{"c", "d", "outside"},
          "something was written beside the drives");
    Check(fs::is_empty(root_ / "outside"), "something was written outside the drives");
    host::StopMachine();
}

} // namespace fuzzing
