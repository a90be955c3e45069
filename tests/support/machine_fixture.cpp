/*
 * Builds one machine per test inside a temporary directory and takes it down afterwards. SetUp
 * starts the machine on the two drive directories, installs a script display, then allocates the
 * context record. UseScript may be called again during a test: each display it makes is given the
 * same transcript path, which Transcript reads back from disk.
 */
#include "support/machine_fixture.h"

#include "base/context.h"
#include "display/factory.h"
#include "kernel/machine.h"
#include "user/display.h"

#include <fstream>

namespace testing_support {

void MachineTest::SetUp() {
    std::filesystem::create_directories(DriveC());
    std::filesystem::create_directories(DriveD());
    transcript_ = root_.path() / "transcript.jsonl";
    host::MachineOptions options;
    options.machineDir = DriveC().string();
    options.workDir = DriveD().string();
    options.env = machineEnv;
    std::string error;
    // A failed start returns from SetUp here, so no display or record is made without a running
    // machine.
    ASSERT_TRUE(host::StartMachine(options, &error)) << error;
    UseScript("");
    NewContext();
}

void MachineTest::TearDown() {
    // SetUp in reverse: the record is released while the machine still runs.
    FreeContext();
    host::StopMachine();
}

void MachineTest::UseScript(const std::string& script) {
    std::filesystem::path scriptPath = root_.path() / "script.txt";
    WriteFile(scriptPath, script);
    host::DisplayOptions options;
    options.scriptPath = scriptPath.string();
    options.transcriptPath = transcript_.string();
    options.mainDialog = "SfxDialog"; // as the launcher names it
    std::string error;
    std::unique_ptr<host::Display> display = host::MakeScriptDisplay(options, &error);
    if (display) {
        host::InstallDisplay(std::move(display));
    } else if (!error.empty()) {
        ADD_FAILURE() << "script display: " << error;
    }
}

void MachineTest::InstallImage(const std::string& bytes) {
    std::filesystem::path image = DriveD() / "PROGRAM.EXE";
    WriteFile(image, bytes);
    host::SetImagePath(image.string());
}

std::vector<std::string> MachineTest::Transcript() const {
    std::vector<std::string> lines;
    std::ifstream in(transcript_);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

void NewContext() {
    // SetUp gets here before any record exists, so the release has to cope with having nothing to
    // free.
    FreeContext();
    ClearSettings();
    ASSERT_NE(CreateRecord(), 0) << "no memory for the record and the window";
}

void FreeContext() {
    ReleaseRecord();
}

} // namespace testing_support
