// Files the program creates are written under a hidden temporary name and take their name when
// the handle closes: the name holds the old file whole until then, every DOS call by name sees
// the new one, and nothing of a temporary name is ever listed or left behind.
#include "support/machine_fixture.h"

#include "dos/handles.h"
#include "int21.h"
#include "platform/files.h"
#include "win16.h"

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class AtomicFileTest : public MachineTest {
  protected:
    // The temporary names in a host directory.
    static std::vector<std::string> Temporaries(const fs::path& dir) {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            std::string name = entry.path().filename().string();
            if (name.starts_with(".quorvane-")) {
                names.push_back(name);
            }
        }
        return names;
    }

    static i16 CreateWith(const char* path, u16 attributes, const std::string& bytes) {
        i16 handle = NO_FILE;
        EXPECT_EQ(DosCreate(path, attributes, &handle), 0);
        u16 done = 0;
        EXPECT_EQ(DosWrite(handle, bytes.data(), static_cast<u16>(bytes.size()), &done), 0);
        return handle;
    }

    // The names a DOS listing of the folder shows.
    static std::vector<std::string> Listed(const char* pattern) {
        std::vector<std::string> names;
        DosFindData data{};
        for (u16 error = Int21FindFirst(pattern, DOS_ATTR_DIRECTORY, &data); error == 0;
             error = Int21FindNext(&data)) {
            names.push_back(data.name);
        }
        return names;
    }
};

TEST_F(AtomicFileTest, TheNameKeepsTheOldFileUntilCloseAndCallsByNameSeeTheNewOne) {
    fs::create_directories(DriveD() / "OUT");
    WriteFile(DriveD() / "OUT" / "A.TXT", "old contents");
    // A hard link from outside the drive: replacing the name must not write through it.
    const fs::path outside = DriveD().parent_path() / "linked.txt";
    fs::create_hard_link(DriveD() / "OUT" / "A.TXT", outside);

    i16 handle = CreateWith("D:\\OUT\\A.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, "new");
    ASSERT_EQ(DosSetFileTime(handle, 0x5A21, 0x6000), 0); // 2025-01-01 12:00:00

    EXPECT_EQ(ReadFile(DriveD() / "OUT" / "A.TXT"), "old contents");
    EXPECT_EQ(Temporaries(DriveD() / "OUT").size(), 1u);
    EXPECT_EQ(Listed("D:\\OUT\\*.*"), (std::vector<std::string>{".", "..", "A.TXT"}));
    u16 attributes = 0;
    EXPECT_EQ(DosGetAttributes("D:\\OUT\\a.txt", &attributes), 0);
    EXPECT_EQ(attributes, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE); // the new file's
    i16 reader = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\OUT\\A.TXT", DOS_READ_DENY_WRITE, &reader), 0);
    char bytes[16] = {};
    u16 done = 0;
    EXPECT_EQ(DosRead(reader, bytes, sizeof bytes, &done), 0);
    EXPECT_EQ(std::string(bytes, done), "new");
    EXPECT_EQ(DosClose(reader), 0);
    // A second create meets the new file, which is read-only (the old one is not).
    i16 second = NO_FILE;
    EXPECT_EQ(DosCreate("D:\\OUT\\A.TXT", ATTR_ARCHIVE, &second), DOSERR_ACCESS_DENIED);

    ASSERT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadFile(DriveD() / "OUT" / "A.TXT"), "new");
    EXPECT_EQ(ReadFile(outside), "old contents");
    EXPECT_TRUE(Temporaries(DriveD() / "OUT").empty());
    struct stat info {};
    ASSERT_EQ(stat((DriveD() / "OUT" / "A.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    struct tm local {};
    time_t when = info.st_mtime;
    localtime_r(&when, &local);
    EXPECT_EQ(local.tm_year + 1900, 2025);
    EXPECT_EQ(local.tm_hour, 12);
    EXPECT_EQ(DosGetAttributes("D:\\OUT\\A.TXT", &attributes), 0);
    EXPECT_EQ(attributes, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
}

// The new file's permission bits: a new name's are what the umask leaves of 0666, a replaced
// file's carry over also where the umask would take bits away, and the read-only attribute
// takes the write bits; the temporary file has them already before its close.
TEST_F(AtomicFileTest, PermissionBitsAreTheNewOrTheReplacedFilesWhateverTheUmask) {
    mode_t umaskNow = umask(0);
    umask(umaskNow);
    WriteFile(DriveD() / "SHARED.TXT", "old");
    fs::permissions(DriveD() / "SHARED.TXT", static_cast<fs::perms>(0666));
    struct Case {
        const char* dosPath;
        const char* hostName;
        u16 attributes;
        mode_t expected;
    } cases[] = {
        {"D:\\NEW.TXT", "NEW.TXT", ATTR_ARCHIVE, static_cast<mode_t>(0666 & ~umaskNow)},
        {"D:\\SHARED.TXT", "SHARED.TXT", ATTR_ARCHIVE, 0666},
        {"D:\\RONEW.TXT", "RONEW.TXT", DOS_ATTR_READONLY, static_cast<mode_t>(0444 & ~umaskNow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dosPath);
        i16 handle = CreateWith(c.dosPath, c.attributes, "new");
        std::vector<std::string> temporaries = Temporaries(DriveD());
        ASSERT_EQ(temporaries.size(), 1u);
        struct stat info {};
        ASSERT_EQ(stat((DriveD() / temporaries[0]).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        ASSERT_EQ(DosClose(handle), 0);
        ASSERT_EQ(stat((DriveD() / c.hostName).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.expected);
        EXPECT_EQ(ReadFile(DriveD() / c.hostName), "new");
    }
}

TEST_F(AtomicFileTest, FileDeletedWhileOpenNeverTakesItsNameAndSharingHoldsForIt) {
    WriteFile(DriveD() / "GONE.TXT", "old");
    i16 handle = CreateWith("D:\\GONE.TXT", ATTR_ARCHIVE, "partial");
    // The sharing mode of an open by name holds for the new file: no second create over it.
    i16 reader = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\GONE.TXT", DOS_READ_DENY_WRITE, &reader), 0);
    i16 second = NO_FILE;
    EXPECT_EQ(DosCreate("D:\\GONE.TXT", ATTR_ARCHIVE, &second), DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(DosClose(reader), 0);
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("D:\\GONE.TXT", &of, OF_DELETE), 1);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_FALSE(fs::exists(DriveD() / "GONE.TXT"));
    EXPECT_TRUE(Temporaries(DriveD()).empty());
}

TEST_F(AtomicFileTest, FilesStillOpenWhenTheMachineStopsAreDiscarded) {
    WriteFile(DriveD() / "KEEP.TXT", "whole old file");
    CreateWith("D:\\KEEP.TXT", ATTR_ARCHIVE, "half of the new");
    CreateWith("D:\\NEW.TXT", ATTR_ARCHIVE, "half");
    host::dos::DiscardCreatedFiles();
    EXPECT_EQ(ReadFile(DriveD() / "KEEP.TXT"), "whole old file");
    EXPECT_FALSE(fs::exists(DriveD() / "NEW.TXT"));
    EXPECT_TRUE(Temporaries(DriveD()).empty());
}

// A temporary file nobody holds locked is a killed run's and goes with the next create in its
// folder; one a live writer holds (here through another open of this process, which flock
// treats as another owner) stays, and so does anything that is not a regular file.
TEST_F(AtomicFileTest, LeftoversOfDeadRunsGoAndLiveOnesStay) {
    const fs::path out = DriveD() / "OUT";
    fs::create_directories(out / ".quorvane-dir");
    WriteFile(out / ".quorvane-DEAD.TXT-0badf00d", "killed run");
    WriteFile(out / ".quorvane-LIVE.TXT-12345678", "live run");
    int live = open((out / ".quorvane-LIVE.TXT-12345678").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(live, 0);
    ASSERT_EQ(flock(live, LOCK_EX | LOCK_NB), 0);

    // A create elsewhere leaves the folder alone.
    EXPECT_EQ(DosClose(CreateWith("D:\\ELSE.TXT", ATTR_ARCHIVE, "x")), 0);
    EXPECT_TRUE(fs::exists(out / ".quorvane-DEAD.TXT-0badf00d"));

    EXPECT_EQ(DosClose(CreateWith("D:\\OUT\\NEW.TXT", ATTR_ARCHIVE, "new")), 0);
    std::vector<std::string> left = Temporaries(out);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".quorvane-LIVE.TXT-12345678", ".quorvane-dir"}));
    EXPECT_EQ(Listed("D:\\OUT\\*.*"), (std::vector<std::string>{".", "..", "NEW.TXT"}));
    close(live);
}

// The host holds the folder it writes into; a folder given to another directory from outside
// between two files must not swallow the next one: it lands under its path.
TEST_F(AtomicFileTest, AFolderReplacedFromOutsideGetsTheNextFile) {
    const fs::path out = DriveD() / "OUT";
    fs::create_directories(out);
    EXPECT_EQ(DosClose(CreateWith("D:\\OUT\\A.TXT", ATTR_ARCHIVE, "a")), 0);
    // Removed and made again at once: the held folder is gone.
    fs::remove_all(out);
    fs::create_directory(out);
    EXPECT_EQ(DosClose(CreateWith("D:\\OUT\\B.TXT", ATTR_ARCHIVE, "b")), 0);
    EXPECT_EQ(ReadFile(out / "B.TXT"), "b");
    // Renamed away (it still exists) and made again, after a pause: the path is looked at anew.
    fs::rename(out, DriveD() / "OLD");
    fs::create_directory(out);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(DosClose(CreateWith("D:\\OUT\\C.TXT", ATTR_ARCHIVE, "c")), 0);
    EXPECT_EQ(ReadFile(out / "C.TXT"), "c");
    EXPECT_FALSE(fs::exists(DriveD() / "OLD" / "C.TXT"));
    EXPECT_TRUE(Temporaries(out).empty());
}

// DOS's refusals come before anything is written, so they leave no temporary file.
TEST_F(AtomicFileTest, RefusedCreatesLeaveNothing) {
    WriteFile(DriveD() / "RO.TXT", "read-only");
    ASSERT_EQ(DosSetAttributes("D:\\RO.TXT", DOS_ATTR_READONLY), 0);
    fs::create_directories(DriveD() / "DIR");
    struct Case {
        const char* path;
        u16 error;
    } cases[] = {
        {"D:\\RO.TXT", DOSERR_ACCESS_DENIED},
        {"D:\\DIR", DOSERR_ACCESS_DENIED},
        {"D:\\MISSING\\A.TXT", DOSERR_PATH_NOT_FOUND},
        {"Z:\\A.TXT", DOSERR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        i16 handle = 99;
        EXPECT_EQ(DosCreate(c.path, ATTR_ARCHIVE, &handle), c.error);
        EXPECT_EQ(handle, NO_FILE);
    }
    EXPECT_EQ(ReadFile(DriveD() / "RO.TXT"), "read-only");
    EXPECT_TRUE(Temporaries(DriveD()).empty());
    EXPECT_TRUE(Temporaries(DriveD() / "DIR").empty());
}

} // namespace
