// One reset for every table of the machine: a table made through MachineTable comes back fresh,
// and a registered reset runs, whichever tables were used.
#include "dos/machine_tables.h"

#include <gtest/gtest.h>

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

} // namespace
