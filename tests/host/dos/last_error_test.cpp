// The last failed DOS call: what failed, on which DOS and host path, and why, in the host's
// words; a call that succeeds leaves the record alone.
#include "dos/host_messages.h"
#include "int21.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using testing_support::MachineTest;
using testing_support::WriteFile;
namespace fs = std::filesystem;

class LastErrorTest : public MachineTest {};

TEST_F(LastErrorTest, FailedCallsAreDescribed) {
    WriteFile(DriveD() / "RO.TXT", "kept");
    fs::permissions(DriveD() / "RO.TXT", fs::perms::owner_read);
    fs::create_directories(DriveD() / "SUB");
    WriteFile(DriveD() / "FILE", "a file");
    struct Case {
        const char* dosPath;
        bool create; // else open for reading
        const char* function;
        const char* reason;
        const char* hostName; // the host path ends with it; null: no host path
    } cases[] = {
        {"D:\\RO.TXT", true, "create", "the file is read-only", "RO.TXT"},
        {"D:\\SUB", true, "create", "a directory is in the way", "SUB"},
        {"Q:\\X.TXT", true, "create", "the machine has no drive Q:", nullptr},
        {"Z:\\X.TXT", true, "create", "the drive is read-only", "X.TXT"},
        {"D:\\FILE\\X.TXT", true, "create", "a directory on the path is missing or is a file",
         "X.TXT"},
        {"D:\\MISSING.TXT", false, "open", "no such file", "MISSING.TXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPath);
        host::ClearDosFailure();
        uint16_t handle = 0;
        uint16_t error = c.create ? Int21Create(c.dosPath, 0, &handle)
                                  : Int21Open(c.dosPath, DOS_OPEN_READ, &handle);
        ASSERT_NE(error, 0);
        const host::DosFailure* failure = host::LastDosFailure();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->function, c.function);
        EXPECT_EQ(failure->dosPath, c.dosPath);
        EXPECT_EQ(failure->dosError, error);
        EXPECT_EQ(failure->reason, c.reason);
        if (c.hostName != nullptr) {
            EXPECT_TRUE(failure->hostPath.ends_with(c.hostName)) << failure->hostPath;
        }
        const std::string text = host::DescribeDosFailure(*failure);
        EXPECT_EQ(text.rfind(std::string("cannot ") + c.function + " " + c.dosPath, 0), 0u) << text;
        EXPECT_TRUE(text.ends_with(std::string(": ") + c.reason)) << text;
    }

    // A call that succeeds changes nothing.
    host::ClearDosFailure();
    uint16_t handle = 0;
    ASSERT_EQ(Int21Create("D:\\NEW.TXT", 0, &handle), 0);
    Int21Close(handle);
    EXPECT_EQ(host::LastDosFailure(), nullptr);
}

} // namespace
