// The machine's DOS environment: what Windows 3.1 leaves, changed by --env, never the host's.
#include "base/code_page.h"
#include "kernel/environment.h"
#include "kernel/machine.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"
#include "win16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The entries of an environment block, in order.
std::vector<std::string> Entries(const char* block) {
    std::vector<std::string> entries;
    // Each entry ends with its own NUL and an empty entry ends the block, so "A=1\0B=2\0\0" gives
    // two entries and a block that starts with NUL gives none.
    for (const char* entry = block; *entry != '\0'; entry += std::strlen(entry) + 1) {
        entries.emplace_back(entry);
    }
    return entries;
}

// A setting with '=' sets a variable and one without removes it, applied left to right on top of
// the two defaults. Names match in any case, but the block takes the new spelling: temp=D:\T
// leaves no TEMP entry. Entries are compared in order.
TEST(DosEnvironment, DefaultsAndEachFormOfEnv) {
    const std::string path = "PATH=C:\\WINDOWS;C:\\WINDOWS\\SYSTEM";
    const std::string temp = "TEMP=C:\\WINDOWS\\TEMP";
    struct Case {
        const char* what;
        std::vector<std::string> settings;
        std::vector<std::string> expected;
    } cases[] = {
        {"default", {}, {path, temp}},
        {"a new variable", {"LANG=JA"}, {path, temp, "LANG=JA"}},
        {"replaced, ignoring case", {"temp=D:\\T"}, {path, "temp=D:\\T"}},
        {"an empty value", {"TEMP="}, {path, "TEMP="}},
        {"removed", {"TEMP"}, {path}},
        {"removed, ignoring case", {"path"}, {temp}},
        {"removing what is not there", {"NONE"}, {path, temp}},
        {"in order: set, remove, set", {"X=1", "X", "X=2"}, {path, temp, "X=2"}},
        {"the value keeps its '='", {"A=B=C"}, {path, temp, "A=B=C"}},
        {"UTF-8 becomes the code page", {"D=目的"}, {path, temp, "D=\x96\xda\x93\x49"}},
    };
    // Must come before the blocks are built: the last row expects 目的 as the CP932 bytes 96 DA 93
    // 49.
    std::string error;
    ASSERT_TRUE(host::SetCodePage("CP932", &error)) << error;
    for (const Case& c : cases) {
        std::string block = host::BuildDosEnvironment(c.settings);
        // back() on an empty string is undefined, so an empty block has to stop the test here.
        ASSERT_GE(block.size(), 1u);
        EXPECT_EQ(block.back(), '\0') << c.what;
        EXPECT_EQ(Entries(block.c_str()), c.expected) << c.what;
    }
}

TEST(DosEnvironment, SettingsThatAreNoSettings) {
    std::string error;
    for (const char* bad : {"", "=VALUE", "TWO WORDS=1"}) {
        // Cleared so that a message left by the previous row cannot satisfy the search for
        // "--env".
        error.clear();
        EXPECT_FALSE(host::CheckEnvSetting(bad, &error)) << bad;
        EXPECT_NE(error.find("--env"), std::string::npos) << bad;
    }
    for (const char* good : {"A=1", "A=", "A"}) {
        EXPECT_TRUE(host::CheckEnvSetting(good, &error)) << good;
    }
}

class MachineEnvironment : public testing_support::MachineTest {};

// Host variables such as TEMP=/tmp stay on the host; the machine's TEMP folder exists.
TEST_F(MachineEnvironment, HostVariablesNeverReachTheDosSide) {
    // Set before the restart below, so a machine that copied host variables as it starts would
    // pick them up.
    setenv("TEMP", "/tmp", 1);
    setenv("TMP", "/tmp", 1);
    host::MachineOptions options;
    options.machineDir = DriveC().string();
    options.workDir = DriveD().string();
    std::string error;
    // The restart frees all global memory, so the context is given up before it and made anew
    // afterwards.
    testing_support::FreeContext();
    ASSERT_TRUE(host::StartMachine(options, &error)) << error;
    testing_support::NewContext();
    unsetenv("TEMP");
    unsetenv("TMP");
    // No env options were given, so exactly the defaults must remain: TEMP is not /tmp and TMP is
    // absent.
    EXPECT_EQ(Entries(GetDOSEnvironment()),
              (std::vector<std::string>{"PATH=C:\\WINDOWS;C:\\WINDOWS\\SYSTEM",
                                        "TEMP=C:\\WINDOWS\\TEMP"}));
    EXPECT_TRUE(std::filesystem::is_directory(DriveC() / "WINDOWS" / "TEMP"));
}

} // namespace
