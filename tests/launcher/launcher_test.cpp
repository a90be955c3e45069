// The launcher's own checks: bad input is named in one line and ends with exit code 2 before
// the program starts.
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Runs the launcher binary through the shell and judges it from the outside, by exit code and by
// what it prints. RunRaw redirects both output streams into files in the test's TempDir, reads
// them back and returns them in a Raw, which the tests assert on. The cases of a test share one
// directory, so each run replaces the captured output of the run before.
struct Raw {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The launcher with exactly these arguments (quoted for the shell), standard input empty.
Raw RunRaw(const TempDir& dir, const std::vector<std::string>& args) {
    // Single quotes keep the shell from splitting or expanding the text, so neither an argument
    // nor the directory path may itself contain a single quote.
    std::string command = std::string("'") + QUORVANE_BIN + "'";
    for (const std::string& arg : args) {
        command += " '" + arg + "'";
    }
    command += " </dev/null >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
    int status = std::system(command.c_str());
    Raw raw;
    // std::system returns a wait status, not the exit code: on Linux an exit code of 2 arrives as
    // 512. A run without a normal exit gives -1, which equals neither 0 nor 2.
    raw.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    raw.out = ReadFile(dir / "out");
    raw.err = ReadFile(dir / "err");
    return raw;
}

TEST(Launcher, BadInputIsNamedAndEndsWithTwo) {
    TempDir dir;
    std::string image = (dir / "image.exe").string();
    WriteFile(image, std::string(1024, '\0'));
    WriteFile(dir / "plain", "a file, not a directory");
    std::string machine = (dir / "machine").string();
    struct Case {
        std::vector<std::string> args;
        const char* named; // what the one line must mention
    } cases[] = {
        {{}, "IMAGE"},
        {{"--machine", machine}, "IMAGE"},
        {{"--machine", machine, (dir / "missing.exe").string()}, "missing.exe"},
        {{"--machine", machine, dir.path().string()}, "not a regular file"},
        {{"--bogus", image}, "--bogus"},
        {{"-x", image}, "-x"},
        {{"--machine"}, "--machine"},
        {{"--machine", machine, "--ui", "script", image, "--memory"},
         nullptr}, // after IMAGE everything is the program's: not an error
        {{"--memory", "lots", image}, "lots"},
        {{"--memory", "0", image}, "--memory"},
        {{"--ui", "gui", image}, "gui"},
        {{"--machine", (dir / "plain" / "sub").string(), "--ui", "script", image}, "plain"},
        {{"--machine", machine, "--code-page", "NO-SUCH-PAGE", image}, "NO-SUCH-PAGE"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        Raw raw = RunRaw(dir, c.args);
        if (c.named == nullptr) {
            EXPECT_NE(raw.exitCode, 2) << shown << raw.err;
            continue;
        }
        EXPECT_EQ(raw.exitCode, 2) << shown;
        EXPECT_NE(raw.err.find(c.named), std::string::npos) << shown << "-> " << raw.err;
        // The first newline must also be the last character. Empty output would pass too, since
        // npos equals 0 - 1, but the check above already fails on it.
        EXPECT_EQ(raw.err.find('\n'), raw.err.size() - 1) << "one line: " << raw.err;
    }
}

TEST(Launcher, HelpAndVersion) {
    TempDir dir;
    Raw help = RunRaw(dir, {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // With start position 0, rfind can match only at index 0, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("usage: quorvane [OPTION...] IMAGE [ARG...]", 0), 0u) << help.out;
    Raw version = RunRaw(dir, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_NE(version.out.find("quorvane "), std::string::npos);
}

} // namespace
