// The machine's file sharing, which keeps the program's own file safe while a pass reads it: a
// handle opened with deny-write keeps every create and every open for writing off the file, and
// still lets others read it.
#include "int21.h"
#include "platform/files.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

namespace {

using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

class FileSharingTest : public MachineTest {};

TEST_F(FileSharingTest, DenyWriteKeepsCreatesAndWritersOff) {
    WriteFile(DriveD() / "HELD.BIN", "held");
    i16 held = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\HELD.BIN", DOS_READ_DENY_WRITE, &held), 0);

    i16 other = NO_FILE;
    EXPECT_EQ(DosCreate("D:\\held.bin", ATTR_ARCHIVE, &other), DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(Int21Open("D:\\HELD.BIN", DOS_OPEN_WRITE, reinterpret_cast<uint16_t*>(&other)),
              DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(ReadFile(DriveD() / "HELD.BIN"), "held");
    // A second reader is welcome.
    ASSERT_EQ(DosOpen("D:\\HELD.BIN", DOS_READ_DENY_WRITE, &other), 0);
    EXPECT_EQ(DosClose(other), 0);

    EXPECT_EQ(DosClose(held), 0);
    ASSERT_EQ(DosCreate("D:\\HELD.BIN", ATTR_ARCHIVE, &other), 0);
    EXPECT_EQ(DosClose(other), 0);
    EXPECT_EQ(ReadFile(DriveD() / "HELD.BIN"), "");
}

} // namespace
