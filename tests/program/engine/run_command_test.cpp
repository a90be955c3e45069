// The command after extraction: how runCommand is split, what reaches the shell, and that a
// host program starts only with consent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "base/context.h"
#include "display/factory.h"
#include "engine/run_command.h"
#include "support/sfx_fixture.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Runs RunAfterCommand against a script display and reads back the run event it logs, so the split
// can be checked without starting a program.
class RunCommandTest : public SfxTest {
  protected:
    void SetUp() override {
        SfxTest::SetUp();
        fs::create_directories(DriveD() / "OUT");
        std::strcpy(ctx->destDir, "D:\\OUT");
    }

    // Runs the command with the script display (consent as given) and returns the run event.
    std::string Run(const std::string& command, bool allowRun) {
        host::DisplayOptions options;
        options.transcriptPath = (transcriptDir_ / "run.jsonl").string();
        options.allowRun = allowRun;
        std::string error;
        host::InstallDisplay(host::MakeScriptDisplay(options, &error));
        // The field is cleared and then filled up to its size. A short command is thus
        // zero-terminated, while one as long as the field has no terminator.
        std::memset(ctx->config.runCommand, 0, sizeof ctx->config.runCommand);
        std::memcpy(ctx->config.runCommand, command.data(),
                    std::min(command.size(), sizeof ctx->config.runCommand));
        RunAfterCommand();
        std::string transcript = ReadFile(transcriptDir_ / "run.jsonl");
        // Only the first transcript line is returned, so a test sees the run event and nothing
        // logged after it.
        return transcript.substr(0, transcript.find('\n'));
    }

    TempDir transcriptDir_;
};

TEST_F(RunCommandTest, TheCommandIsSplitIntoAProgramWordAndParameters) {
    struct Case {
        std::string command;
        const char* file;
        const char* params; // "null" for none
    };
    const Case cases[] = {
        {"SETUP.EXE", "SETUP.EXE", "null"},
        {" \t SETUP.EXE \t /q  x  ", "SETUP.EXE", "/q  x  "},
        {"README.TXT\targ", "README.TXT", "arg"},
        {"SETUP.EXE   ", "SETUP.EXE", "null"},
        {"   ", "", "null"},
        // No terminator inside the field: the command ends with the field.
        {"RUN.EXE " + std::string(118, 'p'), "RUN.EXE", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::string event = Run(c.command, false);
        EXPECT_EQ(Field(event, "event"), "run");
        EXPECT_EQ(Field(event, "file"), c.file);
        // A null params stands for the 118 p's of the last row; with "RUN.EXE " before them the
        // command is 126 bytes long.
        EXPECT_EQ(Field(event, "params"), c.params != nullptr ? c.params : std::string(118, 'p'));
        EXPECT_EQ(Field(event, "dir"), "D:\\OUT");
        EXPECT_EQ(Field(event, "started"), "false");
    }
    ctx->destDir[0] = '\0';
    EXPECT_EQ(Field(Run("SETUP.EXE", false), "dir"), "") << "an emptied edit box";
}

TEST_F(RunCommandTest, AHostProgramStartsOnlyWithConsent) {
    fs::path script = DriveD() / "OUT" / "run.sh";
    fs::path marker = DriveD() / "OUT" / "marker";
    // Records the working directory, the argument count and two arguments. marker is a relative
    // name, so it appears in OUT only if the script was started there.
    WriteFile(script, "#!/bin/sh\necho \"$PWD|$#|$1|$2\" > marker\n");
    fs::permissions(script, fs::perms::owner_all);

    // The command says RUN.SH and the host file is run.sh, so the started run below also shows
    // that case is ignored. This first run must leave no marker.
    EXPECT_EQ(Field(Run("RUN.SH a  b  ", false), "started"), "false");
    EXPECT_FALSE(fs::exists(marker));

    EXPECT_EQ(Field(Run("RUN.SH a  b  ", true), "started"), "true");
    // The started script may still be running when Run returns, so the marker is polled, 100 times
    // 50 ms or about 5 seconds at most.
    for (int i = 0; i < 100 && ReadFile(marker).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The count of 2 shows that doubled and trailing blanks make no empty arguments. canonical
    // resolves links in the temporary path, to match the directory the shell reports.
    EXPECT_EQ(ReadFile(marker), fs::canonical(DriveD() / "OUT").string() + "|2|a|b\n")
        << "split at blanks, started in the working directory";

    // Consent alone is not enough: a program that does not exist is reported as not started.
    EXPECT_EQ(Field(Run("MISSING.EXE", true), "started"), "false");
}

} // namespace
} // namespace testing_support
