// Files the program creates take their name when the handle closes: the name holds the old file
// whole until then, every DOS call by name sees the new one, a failed replacement gives the old
// file back, and nothing of a hidden name is ever listed or left behind. Each behaviour holds for
// unnamed files and for the hidden-name way that file systems without them take.
#include "support/machine_fixture.h"

#include "dos/atomic_file.h"
#include "dos/handles.h"
#include "fs/held_directory.h"
#include "int21.h"
#include "platform/files.h"
#include "win16.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
    EXPECT_TRUE(Temporaries(DriveD() / "OUT").empty()); // an unnamed file has no name at all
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
    // The old file waits under a hidden name for the next call, which shows the new one stays.
    EXPECT_EQ(Temporaries(DriveD() / "OUT").size(), 1u);
    EXPECT_EQ(DosGetAttributes("D:\\OUT", &attributes), 0);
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
        struct stat info {};
        ASSERT_EQ(fstat(host::dos::FindHandle(static_cast<u16>(handle))->fd, &info), 0);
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

// Hidden names of the current form carry their run's id: one whose run holds its liveness lock
// stays, one whose run left no lock or an unheld one goes with the next create in its folder.
TEST_F(AtomicFileTest, HiddenFilesOfLiveRunsStayByTheirRunsLock) {
    const fs::path locks = fs::path(P_tmpdir) / ("quorvane-runs-" + std::to_string(getuid()));
    fs::create_directories(locks);
    WriteFile(locks / "abcdef01", "");
    WriteFile(locks / "0dead000", "");
    int held = open((locks / "abcdef01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    const fs::path out = DriveD() / "OUT";
    fs::create_directories(out);
    WriteFile(out / ".quorvane-A.TXT-abcdef0100000001", "live run");
    WriteFile(out / ".quorvane-B.TXT-0dead00000000002", "gone run, its lock unheld");
    WriteFile(out / ".quorvane-C.TXT-0000000100000003", "gone run, no lock");

    EXPECT_EQ(DosClose(CreateWith("D:\\OUT\\NEW.TXT", ATTR_ARCHIVE, "new")), 0);
    EXPECT_EQ(Temporaries(out), (std::vector<std::string>{".quorvane-A.TXT-abcdef0100000001"}));
    EXPECT_TRUE(fs::exists(locks / "abcdef01"));
    close(held);
    fs::remove(locks / "abcdef01");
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

namespace {

// The same behaviours on both ways a file reaches its name: an unnamed file, and the hidden
// name that file systems without unnamed files take (forced here by the switch the host reads
// at each create).
class WriteWayTest : public AtomicFileTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        AtomicFileTest::SetUp();
        if (GetParam()) {
            setenv("QUORVANE_HIDDEN_NAMES", "1", 1);
        }
    }
    void TearDown() override {
        unsetenv("QUORVANE_HIDDEN_NAMES");
        AtomicFileTest::TearDown();
    }
    static void DeleteAsTheProgramDoes(const char* path) {
        DosSetAttributes(path, 0);
        OFSTRUCT of{};
        EXPECT_EQ(OpenFile(path, &of, OF_DELETE), 1);
    }
};

// What follows the close of a replacement decides which file keeps the name: the program's
// deletion after a failure (CRC error, write error, cancel) or a stop signal before its next
// call gives the old file back whole; any other call, or the program's end, keeps the new one.
TEST_P(WriteWayTest, AFailedReplacementGivesTheOldFileBack) {
    struct Case {
        const char* what;
        u16 attributes;
        void (*after)();
        const char* expected;
    } cases[] = {
        {"deleted after a failure", ATTR_ARCHIVE, [] { DeleteAsTheProgramDoes("D:\\A.TXT"); },
         "old contents"},
        {"read-only, deleted after a failure", DOS_ATTR_READONLY | ATTR_ARCHIVE,
         [] { DeleteAsTheProgramDoes("D:\\A.TXT"); }, "old contents"},
        {"a stop signal first", ATTR_ARCHIVE, [] { host::dos::PutBackReplacement(); },
         "old contents"},
        {"the next call is on another name", ATTR_ARCHIVE,
         [] {
             u16 attributes = 0;
             DosGetAttributes("D:\\OTHER.TXT", &attributes);
         },
         "new"},
        {"the program ends", ATTR_ARCHIVE, [] { host::dos::CloseAllHandles(); }, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(DriveD() / "A.TXT", "old contents");
        fs::permissions(DriveD() / "A.TXT", static_cast<fs::perms>(0640));
        ASSERT_EQ(DosClose(CreateWith("D:\\A.TXT", c.attributes, "new")), 0);
        EXPECT_EQ(ReadFile(DriveD() / "A.TXT"), "new");
        c.after();
        EXPECT_EQ(ReadFile(DriveD() / "A.TXT"), c.expected);
        EXPECT_TRUE(Temporaries(DriveD()).empty());
        EXPECT_EQ(Listed("D:\\*.*"), (std::vector<std::string>{"A.TXT"}));
        if (std::string(c.expected) != "new") {
            EXPECT_EQ(fs::status(DriveD() / "A.TXT").permissions(), static_cast<fs::perms>(0640));
        }
        fs::permissions(DriveD() / "A.TXT", fs::perms::owner_write, fs::perm_options::add);
    }
}

// A name that was free when the file was created and that another writer made meanwhile keeps
// the other writer's file: the close says so, and the program's clean-up does not reach it.
TEST_P(WriteWayTest, ANameMadeMeanwhileIsKeptNotReplaced) {
    i16 handle = CreateWith("D:\\N.TXT", ATTR_ARCHIVE, "ours");
    WriteFile(DriveD() / "N.TXT", "theirs");
    ASSERT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadFile(DriveD() / "N.TXT"), "theirs");
    EXPECT_TRUE(host::dos::LastCommittedFile().nameTaken);
    EXPECT_EQ(host::dos::LastCommittedFile().hostPath, (DriveD() / "N.TXT").string());
    DeleteAsTheProgramDoes("D:\\N.TXT");
    EXPECT_EQ(ReadFile(DriveD() / "N.TXT"), "theirs");
    EXPECT_TRUE(Temporaries(DriveD()).empty());
    // A name that is free at the close is linked in as usual.
    ASSERT_EQ(DosClose(CreateWith("D:\\FREE.TXT", ATTR_ARCHIVE, "ours")), 0);
    EXPECT_FALSE(host::dos::LastCommittedFile().nameTaken);
    EXPECT_EQ(ReadFile(DriveD() / "FREE.TXT"), "ours");
}

// A driver reporting each file by the host path its close linked in gets that commit once, and
// only for the file it names (its last component in any case): anything else resolves again.
TEST_P(WriteWayTest, TheLastCommitIsHandedOutOnceForTheFileItLinkedIn) {
    fs::create_directories(DriveD() / "SUB");
    const std::string linked = (DriveD() / "SUB" / "C.TXT").string();
    const struct Case {
        const char* asked;
        bool given;
    } cases[] = {
        {"D:\\SUB\\C.TXT", true},  {"D:\\SUB\\c.txt", true}, {"D:C.TXT", true},
        {"D:\\SUB\\D.TXT", false}, {"D:\\SUB", false},       {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_EQ(DosClose(CreateWith("D:\\SUB\\C.TXT", ATTR_ARCHIVE, "c")), 0);
        host::dos::LastCommit commit;
        EXPECT_EQ(host::dos::TakeCommitFor(c.asked, &commit), c.given);
        if (c.given) {
            EXPECT_EQ(commit.hostPath, linked);
            EXPECT_EQ(commit.error, 0);
            EXPECT_FALSE(commit.nameTaken);
        }
        EXPECT_FALSE(host::dos::TakeCommitFor("D:\\SUB\\C.TXT", &commit)); // once only
    }
    // A close that links nothing (a device) leaves nothing to take.
    ASSERT_EQ(DosClose(CreateWith("D:\\NUL", ATTR_ARCHIVE, "x")), 0);
    host::dos::LastCommit commit;
    EXPECT_FALSE(host::dos::TakeCommitFor("D:\\NUL", &commit));
}

INSTANTIATE_TEST_SUITE_P(Ways, WriteWayTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("HiddenName") : std::string("Unnamed");
                         });

// A DOS stamp whose fields the host time cannot hold (day 0, month 13, second 60) reads back
// exactly as set while the file keeps the host time it was given; a stamp the host time holds
// needs no extended attribute, and a change from outside makes the host time the truth again.
TEST_F(AtomicFileTest, StampsOutOfRangeReadBackExactly) {
    struct Case {
        const char* what;
        u16 date;
        u16 time;
        bool kept; // in the extended attribute
    } cases[] = {
        {"in range", 0x5A21, 0x6000, false},
        {"day 0", 0x5A20, 0x6000, true},
        {"month 13", static_cast<u16>((45 << 9) | (13 << 5) | 1), 0x6000, true},
        {"second 60", 0x5A21, static_cast<u16>((12 << 11) | 30), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        i16 handle = CreateWith("D:\\S.TXT", ATTR_ARCHIVE, "stamped");
        ASSERT_EQ(DosSetFileTime(handle, c.date, c.time), 0);
        ASSERT_EQ(DosClose(handle), 0);
        char value[64];
        bool stored =
            getxattr((DriveD() / "S.TXT").c_str(), "user.DOSATTRIB", value, sizeof value) > 0;
        EXPECT_EQ(stored, c.kept);
        i16 reader = NO_FILE;
        ASSERT_EQ(DosOpen("D:\\S.TXT", DOS_READ_DENY_WRITE, &reader), 0);
        u16 date = 0;
        u16 time = 0;
        ASSERT_EQ(DosGetFileTime(reader, &date, &time), 0);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(DosClose(reader), 0);
        u16 attributes = 0;
        EXPECT_EQ(DosGetAttributes("D:\\S.TXT", &attributes), 0);
        EXPECT_EQ(attributes, ATTR_ARCHIVE);
    }
    fs::last_write_time(DriveD() / "S.TXT", fs::file_time_type::clock::now());
    i16 reader = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\S.TXT", DOS_READ_DENY_WRITE, &reader), 0);
    u16 date = 0;
    u16 time = 0;
    ASSERT_EQ(DosGetFileTime(reader, &date, &time), 0);
    EXPECT_NE(time, static_cast<u16>((12 << 11) | 30));
    EXPECT_EQ(DosClose(reader), 0);
}

// The extended attribute is written only when the mode bits cannot say the attributes, and
// reading them back gives what was set either way.
TEST_F(AtomicFileTest, TheAttributeIsWrittenOnlyWhenTheModeBitsCannotHoldIt) {
    struct Case {
        u16 attributes;
        bool stored;
    } cases[] = {
        {ATTR_ARCHIVE, false},
        {ATTR_ARCHIVE | DOS_ATTR_READONLY, false},
        {0, true},
        {ATTR_ARCHIVE | DOS_ATTR_HIDDEN, true},
        {DOS_ATTR_SYSTEM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string dosPath = "D:\\A" + std::to_string(c.attributes) + ".TXT";
        ASSERT_EQ(DosClose(CreateWith(dosPath.c_str(), c.attributes, "x")), 0);
        const fs::path host = DriveD() / ("A" + std::to_string(c.attributes) + ".TXT");
        char value[64];
        EXPECT_EQ(getxattr(host.c_str(), "user.DOSATTRIB", value, sizeof value) > 0, c.stored);
        u16 attributes = 0xFFFF;
        EXPECT_EQ(DosGetAttributes(dosPath.c_str(), &attributes), 0);
        EXPECT_EQ(attributes, c.attributes);
    }
}

// The walk to a folder that is written into follows no link, whether it leads off the drive or
// stays on it, and takes only folders.
TEST_F(AtomicFileTest, TheWalkToAFolderFollowsNoLink) {
    const fs::path outside = DriveD().parent_path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(DriveD() / "REAL" / "DEEP");
    fs::create_directory_symlink(outside, DriveD() / "OFF");
    fs::create_directory_symlink(DriveD() / "REAL", DriveD() / "ON");
    WriteFile(DriveD() / "FILE", "x");
    struct Case {
        fs::path folder;
        bool opens;
    } cases[] = {
        {DriveD() / "REAL" / "DEEP", true},
        {DriveD() / "OFF", false},
        {DriveD() / "ON" / "DEEP", false},
        {DriveD() / "FILE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(host::dos::WalkToFolder(c.folder.string()) != nullptr, c.opens);
    }
}

} // namespace
