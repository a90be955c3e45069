// A fresh machine per test: C: and D: in new host directories, a script display whose transcript
// can be read back, and a fresh zeroed context record with its window (handles at -1).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace testing_support {

class MachineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Restarts the display with this script (the default is an empty script).
    void UseScript(const std::string& script);
    // The program file: writes the bytes to D:\PROGRAM.EXE and makes it the module file.
    void InstallImage(const std::string& bytes);
    // The transcript written so far, one JSON object a line.
    std::vector<std::string> Transcript() const;

    std::filesystem::path DriveC() const { return root_.path() / "c"; }
    // The first bytes (up to 63) of a file opened by its DOS path, or "(no file)".
    static std::string ReadDos(const std::string& dosPath);

    // The machine's --env settings, for fixtures that set them before SetUp starts the machine.
    std::vector<std::string> machineEnv;
    std::filesystem::path DriveD() const { return root_.path() / "d"; }

  private:
    TempDir root_;
    std::filesystem::path transcript_;
};

// Allocates a fresh record and window as start-up does and points ctx at them.
void NewContext();
// Releases them again.
void FreeContext();

} // namespace testing_support
