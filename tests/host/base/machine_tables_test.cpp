// One reset for every table of the machine: a table made through MachineTable comes back fresh,
// and a registered reset runs, whichever tables were used.
#include "base/machine_tables.h"

#include "fs/cached_directories.h"
#include "int21.h"
#include "kernel/machine.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

struct SampleTable {
    std::map<int, std::string> entries;
    int next = 7;
};

TEST(MachineTables, ResetReturnsEveryTableToItsStart) {
    SampleTable& table = host::MachineTable<SampleTable>();
    table.entries[1] = "one";
    table.next = 99;
    // The reset stays registered for the rest of the process, so it counts in a static.
    static int customResets = 0;
    host::RegisterTableReset([] { ++customResets; });
    const int before = customResets;

    host::ResetMachineTables();

    EXPECT_TRUE(host::MachineTable<SampleTable>().entries.empty());
    EXPECT_EQ(host::MachineTable<SampleTable>().next, 7);
    EXPECT_EQ(&host::MachineTable<SampleTable>(), &table) << "the same table, made fresh";
    EXPECT_EQ(customResets, before + 1);
}

// The descriptors of /proc/self/fd: those the process has open.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

// A run that wrote files into folders (held open for writing, listed into the caches, walked
// by the lookup memos) leaves nothing open and nothing cached once the machine stops, even when
// the folder it wrote into last is gone by then.
TEST(MachineTables, StoppedMachineKeepsNoDescriptorAndNoCache) {
    testing_support::TempDir root;
    const size_t before = OpenDescriptors();
    host::MachineOptions options;
    options.machineDir = (root.path() / "c").string();
    options.workDir = root.path().string();
    std::string error;
    ASSERT_TRUE(host::StartMachine(options, &error)) << error;
    ASSERT_EQ(Int21MakeDir("D:\\Long Folder"), 0);
    for (const char* path : {"D:\\LONGFO~1\\A.TXT", "D:\\Long Folder\\Other Name.txt"}) {
        uint16_t handle = 0;
        ASSERT_EQ(Int21Create(path, 0, &handle), 0) << path;
        uint16_t done = 0;
        ASSERT_EQ(Int21Write(handle, "x", 1, &done), 0);
        ASSERT_EQ(Int21Close(handle), 0);
    }
    uint16_t attributes = 0;
    ASSERT_NE(Int21GetAttributes("D:\\Long Folder\\MISSING.TXT", &attributes), 0);
    EXPECT_GT(host::dos::CachedDirectoryCount(), 0u);
    std::filesystem::remove_all(root.path() / "Long Folder");

    host::StopMachine();
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(host::dos::CachedDirectoryCount(), 0u);
}

} // namespace
