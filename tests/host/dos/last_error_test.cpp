// The last failed DOS call: what failed, on which DOS and host path, and why, in the host's
// words; a call that succeeds leaves the record alone.
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/written_files.h"
#include "int21.h"
#include "support/machine_fixture.h"
#include "support/permission_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

// A failure is worded when it is first read, which may be after later calls: it still tells the
// machine as the failed call saw it, whatever those calls changed.
TEST_F(LastErrorTest, AFailureReadLaterDescribesTheMachineAsItWas) {
    WriteFile(DriveD() / "RO.TXT", "kept");
    fs::permissions(DriveD() / "RO.TXT", fs::perms::owner_read);
    fs::create_directories(DriveD() / "SUB");
    uint16_t handle = 0;
    struct Case {
        const char* what;
        std::function<uint16_t()> fail;
        std::function<void()> change; // a later call that succeeds
        const char* shownPath;
        const char* reason;
    } cases[] = {
        {"a folder made afterwards", [] { return Int21MakeDir("D:\\NEWDIR\\SUB"); },
         [] { ASSERT_EQ(Int21MakeDir("D:\\NEWDIR"), 0); }, "D:\\NEWDIR\\SUB",
         "the folder D:\\NEWDIR does not exist"},
        {"a file created afterwards",
         [&handle] { return Int21Open("D:\\late.txt", DOS_OPEN_READ, &handle); },
         [&handle] {
             ASSERT_EQ(Int21Create("D:\\late.txt", 0, &handle), 0);
             ASSERT_EQ(Int21Close(handle), 0);
         },
         "D:\\late.txt", "no such file"},
        {"the attribute taken away", [&handle] { return Int21Create("D:\\RO.TXT", 0, &handle); },
         [] { ASSERT_EQ(Int21SetAttributes("D:\\RO.TXT", 0), 0); }, "D:\\RO.TXT",
         "the file is read-only"},
        {"another current folder", [&handle] { return Int21Open("X.TXT", DOS_OPEN_READ, &handle); },
         [] { ASSERT_EQ(Int21ChangeDirectory("D:\\SUB"), 0); }, "D:\\X.TXT", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::ClearDosFailure();
        ASSERT_NE(c.fail(), 0);
        c.change();
        const host::DosFailure* failure = host::LastDosFailure();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->shownPath, c.shownPath);
        EXPECT_EQ(failure->reason, c.reason);
    }
}

// A folder the host could not make is the cause named for every file and folder below it, with
// the host's words; a folder never tried is still one that does not exist.
TEST_F(LastErrorTest, AFolderThatCouldNotBeMadeIsTheCauseBelowIt) {
    fs::create_directories(DriveD() / "OUT");
    fs::permissions(DriveD() / "OUT", fs::perms::owner_read | fs::perms::owner_exec);
    testing_support::PermissionChecks checks;
    ASSERT_TRUE(checks.Active());
    uint16_t handle = 0;
    struct Case {
        std::function<uint16_t()> call;
        const char* reason;
    } cases[] = {
        {[] { return Int21MakeDir("D:\\OUT\\DATA"); }, "access denied (Permission denied)"},
        {[&handle] { return Int21Create("D:\\OUT\\DATA\\F.TXT", 0, &handle); },
         "the folder D:\\OUT\\DATA could not be made (Permission denied)"},
        {[] { return Int21MakeDir("D:\\OUT\\DATA\\SUB"); },
         "the folder D:\\OUT\\DATA could not be made (Permission denied)"},
        {[&handle] { return Int21Create("D:\\OUT\\DATA\\SUB\\G.TXT", 0, &handle); },
         "the folder D:\\OUT\\DATA could not be made (Permission denied)"},
        {[&handle] { return Int21Create("D:\\OTHER\\F.TXT", 0, &handle); },
         "the folder D:\\OTHER does not exist"},
    };
    for (const Case& c : cases) {
        host::ClearDosFailure();
        ASSERT_NE(c.call(), 0);
        const host::DosFailure* failure = host::LastDosFailure();
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(failure->reason, c.reason) << failure->Text();
    }
    // Once the folder can be made, nothing of the old cause is left.
    fs::permissions(DriveD() / "OUT", fs::perms::owner_all);
    ASSERT_EQ(Int21MakeDir("D:\\OUT\\DATA"), 0);
    host::ClearDosFailure();
    ASSERT_NE(Int21Create("D:\\OUT\\DATA\\SUB\\G.TXT", 0, &handle), 0);
    ASSERT_NE(host::LastDosFailure(), nullptr);
    EXPECT_EQ(host::LastDosFailure()->reason, "the folder D:\\OUT\\DATA\\SUB does not exist");
}

// A file past 4 GiB has positions DOS cannot hold: its open is noted, and a seek past them says
// why.
TEST_F(LastErrorTest, AFileLargerThanDosFilesCanBeIsNamedSo) {
    WriteFile(DriveD() / "BIG.EXE", "MZ");
    fs::resize_file(DriveD() / "BIG.EXE", (uint64_t{1} << 32) + 16); // sparse
    std::vector<std::string> notes;
    uint64_t listener = host::AddNoteListener(
        [&notes](const host::HostNote& note) { notes.push_back(note.kind + ": " + note.text); });
    uint16_t handle = 0;
    ASSERT_EQ(Int21Open("D:\\BIG.EXE", DOS_OPEN_READ, &handle), 0);
    host::RemoveNoteListener(listener);
    EXPECT_EQ(notes, std::vector<std::string>{"size: D:\\BIG.EXE: the file is 4294967312 bytes, "
                                              "larger than DOS files can be (4 GiB - 1)"});
    uint32_t position = 0;
    EXPECT_EQ(Int21Seek(handle, 0, 0, &position), 0);
    host::ClearDosFailure();
    EXPECT_NE(Int21Seek(handle, 0, 2, &position), 0);
    const host::DosFailure* failure = host::LastDosFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->Text(), "cannot seek in D:\\BIG.EXE (" + failure->hostPath +
                                   "): the file is 4294967312 bytes, larger than DOS files can "
                                   "be (4 GiB - 1)");
    EXPECT_EQ(Int21Close(handle), 0);
}

// A failure on a handle names the file as its open found it (the path passed, as DOS writes
// it, the host path), also for a close, which forgets the handle; only files that took their
// name count as written.
TEST_F(LastErrorTest, FailuresOnHandlesNameTheFileTheOpenFound) {
    fs::create_directories(DriveD() / "Sub");
    WriteFile(DriveD() / "Sub" / "lower.txt", "kept");
    host::ResetHostMessages();

    uint16_t reader = 0;
    ASSERT_EQ(Int21Open("d:\\sub\\LOWER.TXT", DOS_OPEN_READ, &reader), 0);
    uint16_t done = 0;
    EXPECT_NE(Int21Write(reader, "x", 1, &done), 0);
    const host::DosFailure* failure = host::LastDosFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->function, "write");
    EXPECT_EQ(failure->dosPath, "d:\\sub\\LOWER.TXT");
    EXPECT_EQ(failure->shownPath, "D:\\SUB\\LOWER.TXT");
    EXPECT_TRUE(failure->hostPath.ends_with("/Sub/lower.txt")) << failure->hostPath;
    EXPECT_EQ(Int21Close(reader), 0);

    // The folder goes away from outside while a file in it is being created: its close fails
    // and still names it; it is not counted.
    fs::create_directories(DriveD() / "GONE");
    uint16_t gone = 0;
    ASSERT_EQ(Int21Create("D:\\GONE\\A.TXT", 0, &gone), 0);
    fs::remove_all(DriveD() / "GONE");
    host::ClearDosFailure();
    EXPECT_NE(Int21Close(gone), 0);
    failure = host::LastDosFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->function, "close");
    EXPECT_EQ(failure->shownPath, "D:\\GONE\\A.TXT");
    EXPECT_TRUE(failure->hostPath.ends_with("/GONE/A.TXT")) << failure->hostPath;

    uint16_t device = 0;
    ASSERT_EQ(Int21Create("D:\\SUB\\NUL.TXT", 0, &device), 0);
    EXPECT_EQ(Int21Close(device), 0);
    EXPECT_TRUE(host::WrittenFilesSummary().empty());
    uint16_t written = 0;
    ASSERT_EQ(Int21Create("D:\\SUB\\NEW.TXT", 0, &written), 0);
    EXPECT_EQ(Int21Close(written), 0);
    std::vector<std::string> summary = host::WrittenFilesSummary();
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_TRUE(summary[0].starts_with("wrote 1 file under ")) << summary[0];
    EXPECT_TRUE(summary[0].ends_with("Sub")) << summary[0];
}

} // namespace
