// The program's file services on the machine: DOS semantics where the host would differ.
#include "support/machine_fixture.h"

#include "base/context.h"
#include "int21.h"
#include "kernel/machine.h"
#include "platform/files.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

// WriteAll takes a file through create, write and close and reports the first thing that went
// wrong. The handle is closed even after a failed write, so a failing case does not use up one of
// the few handles.
class FileServicesTest : public MachineTest {
  protected:
    u16 WriteAll(const char* path, u16 attributes, const std::string& bytes) {
        i16 handle = NO_FILE;
        u16 error = DosCreate(path, attributes, &handle);
        if (error != 0) {
            return error;
        }
        u16 done = 0;
        // The count is 16 bits wide, so bytes must stay below 65536. A longer text would be cut by
        // the cast and then reported as a full disk.
        error = DosWrite(handle, bytes.data(), static_cast<u16>(bytes.size()), &done);
        u16 closed = DosClose(handle);
        // A short write comes back with error 0 and shows only in the count, so it is turned into
        // an error here.
        return error != 0 ? error : done != bytes.size() ? DOSERR_DISK_FULL : closed;
    }
};

TEST_F(FileServicesTest, ReadOnlyCreateIsStillWrittenThroughItsHandle) {
    // The attribute takes effect for later opens, while the handle from the create must still
    // write. If the write were checked against the file's new mode, the file would stay empty.
    ASSERT_EQ(WriteAll("D:\\RO.TXT", DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE, "all of it"), 0);
    EXPECT_EQ(ReadFile(DriveD() / "RO.TXT"), "all of it");
    // Read-only is carried by the host's permissions: no class of user keeps a write bit.
    EXPECT_EQ(fs::status(DriveD() / "RO.TXT").permissions() & fs::perms::all &
                  (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write),
              fs::perms::none);
    u16 attributes = 0;
    ASSERT_EQ(DosGetAttributes("D:\\ro.txt", &attributes), 0);
    EXPECT_EQ(attributes, DOS_ATTR_READONLY | DOS_ATTR_ARCHIVE);
}

TEST_F(FileServicesTest, ReadOnlyFileRefusesCreateOpenForWriteAndDelete) {
    WriteFile(DriveD() / "KEEP.TXT", "original");
    ASSERT_EQ(DosSetAttributes("D:\\KEEP.TXT", DOS_ATTR_READONLY), 0);
    // An arbitrary start value shows that the failed create itself stores NO_FILE.
    i16 handle = 1234;
    // Create empties an existing file, so the refusal must come before anything is truncated; the
    // content is compared further down.
    EXPECT_EQ(DosCreate("D:\\KEEP.TXT", 0, &handle), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(handle, NO_FILE);
    u16 dosHandle = 0;
    EXPECT_EQ(Int21Open("D:\\KEEP.TXT", DOS_OPEN_WRITE, &dosHandle), DOSERR_ACCESS_DENIED);
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("D:\\KEEP.TXT", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(ReadFile(DriveD() / "KEEP.TXT"), "original");

    ASSERT_EQ(DosSetAttributes("D:\\KEEP.TXT", DOS_ATTR_ARCHIVE), 0); // read-only off again
    EXPECT_EQ(WriteAll("D:\\KEEP.TXT", 0, "new"), 0);
    EXPECT_EQ(ReadFile(DriveD() / "KEEP.TXT"), "new");
    // Creating over a file replaces its attributes: the archive bit set above is gone because
    // WriteAll passed 0. The start value 0xFFFF shows that the 0 was really stored.
    u16 attributes = 0xFFFF;
    ASSERT_EQ(DosGetAttributes("D:\\KEEP.TXT", &attributes), 0);
    EXPECT_EQ(attributes, 0);
}

TEST_F(FileServicesTest, DirectoriesAreNeverFilesAndExistingNamesAreNotMade) {
    fs::create_directories(DriveD() / "SUB");
    WriteFile(DriveD() / "FILE.TXT", "x");
    i16 handle = NO_FILE;
    // A POSIX host lets a directory be opened for reading, so the refusal has to be made by the
    // file services.
    EXPECT_NE(DosOpen("D:\\SUB", DOS_READ_DENY_WRITE, &handle), 0);
    EXPECT_EQ(handle, NO_FILE);
    EXPECT_EQ(DosCreate("D:\\SUB", 0, &handle), DOSERR_ACCESS_DENIED);
    EXPECT_TRUE(fs::is_directory(DriveD() / "SUB"));
    // A name in another case, a file, a bare drive, an empty path and a root all give the one
    // DOS_FAILURE value instead of a specific DOS error.
    for (const char* existing : {"D:\\SUB", "d:\\sub", "D:\\FILE.TXT", "D:", "", "D:\\"}) {
        EXPECT_EQ(DosMakeDir(existing), DOS_FAILURE) << existing;
    }
    // Missing parents are not made along the way.
    EXPECT_EQ(DosMakeDir("D:\\NOPE\\DEEPER"), DOS_FAILURE);
    EXPECT_EQ(DosMakeDir("D:\\SUB\\NEW"), 0);
    EXPECT_TRUE(fs::is_directory(DriveD() / "SUB" / "NEW"));
    u16 attributes = 0;
    ASSERT_EQ(DosGetAttributes("D:\\SUB", &attributes), 0);
    EXPECT_EQ(attributes, ATTR_DIRECTORY);
    // The error depends on what is missing: the last component gives file not found, a folder
    // before it path not found.
    EXPECT_EQ(DosGetAttributes("D:\\MISSING", &attributes), DOSERR_FILE_NOT_FOUND);
    EXPECT_EQ(DosGetAttributes("D:\\NOPE\\MISSING", &attributes), DOSERR_PATH_NOT_FOUND);
}

TEST_F(FileServicesTest, StampSetBeforeCloseSurvivesIt) {
    // DOS stamps hold local time, so the zone is pinned to make the expected UTC seconds fixed. In
    // a TZ string the sign is reversed: JST-9 is nine hours ahead of UTC, and tzset makes the C
    // library take it up.
    setenv("TZ", "JST-9", 1);
    tzset();
    // A date packs years since 1980 above bit 9, the month above bit 5 and the day. 0x5A21 gives
    // 45, 1 and 1, which is 2025-01-01. A time packs hours above bit 11, minutes above bit 5 and
    // seconds halved, so 29 stands for 58 and odd seconds cannot be expressed.
    struct Case {
        u16 date, time;
        time_t utc;
    } cases[] = {
        {0x5A21, 0x6000, 1735700400}, // 2025-01-01 12:00:00 JST
        {(44 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29, 1709218798}, // 2024-02-29 23:59:58
        {(0 << 9) | (1 << 5) | 1, 0, 315500400}, // 1980-01-01 00:00:00 JST
    };
    for (const Case& c : cases) {
        i16 handle = NO_FILE;
        ASSERT_EQ(DosCreate("D:\\STAMP.TXT", 0, &handle), 0);
        u16 done = 0;
        DosWrite(handle, "before", 6, &done);
        // The stamp is set between two writes because the host moves the modification time on each
        // write. A stamp applied only at this moment would be lost by the next one.
        ASSERT_EQ(DosSetFileTime(handle, c.date, c.time), 0);
        DosWrite(handle, "after", 5, &done); // a later write must not move the stamp
        ASSERT_EQ(DosClose(handle), 0);
        // The struct keyword is needed, as the function stat has the same name.
        struct stat info {};
        ASSERT_EQ(stat((DriveD() / "STAMP.TXT").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, c.utc) << std::hex << c.date << " " << c.time;

        // Reading the stamp through a fresh handle checks the conversion back to DOS form.
        ASSERT_EQ(DosOpen("D:\\STAMP.TXT", DOS_READ_DENY_WRITE, &handle), 0);
        u16 date = 0, time = 0;
        ASSERT_EQ(DosGetFileTime(handle, &date, &time), 0);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
        DosClose(handle);
    }
}

TEST_F(FileServicesTest, ReadSeekAndLength) {
    WriteFile(DriveD() / "DATA.BIN", "0123456789");
    i16 handle = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\DATA.BIN", DOS_READ_DENY_WRITE, &handle), 0);
    u32 position = 0;
    ASSERT_EQ(DosSeek(handle, 4, SEEK_FROM_START, &position), 0);
    u32 length = 0;
    // Asking for the length must leave the position alone: the read below still starts at 4 and
    // gets the six bytes left.
    ASSERT_EQ(DosFileLength(handle, &length), 0);
    EXPECT_EQ(length, 10u);
    char buffer[16] = {};
    u16 done = 0;
    ASSERT_EQ(DosRead(handle, buffer, sizeof buffer, &done), 0);
    EXPECT_EQ(std::string(buffer, done), "456789"); // short at the end, from where it was
    // Eleven back from the end of ten bytes would be position -1, which is refused.
    EXPECT_EQ(DosSeek(handle, -11, SEEK_FROM_END, &position), DOS_FAILURE);
    ASSERT_EQ(DosSeek(handle, 5, SEEK_FROM_END, &position), 0); // past the end is allowed
    EXPECT_EQ(position, 15u);
    // Reading beyond the end succeeds with a count of 0 and is no error.
    ASSERT_EQ(DosRead(handle, buffer, 4, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosWrite(handle, "x", 1, &done), DOSERR_ACCESS_DENIED); // opened for reading
    ASSERT_EQ(DosClose(handle), 0);
    EXPECT_EQ(DosClose(handle), DOSERR_INVALID_HANDLE);
    EXPECT_EQ(DosRead(handle, buffer, 4, &done), DOSERR_INVALID_HANDLE);
}

TEST_F(FileServicesTest, FileSizeLimitGivesAShortWriteNotACrash) {
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error the services can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limit = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    limit.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    i16 handle = NO_FILE;
    ASSERT_EQ(DosCreate("D:\\BIG.BIN", 0, &handle), 0);
    std::string bytes(150, 'b');
    u16 done = 0;
    u16 first = DosWrite(handle, bytes.data(), 150, &done);
    u16 firstDone = done;
    u16 second = DosWrite(handle, bytes.data(), 150, &done);
    // The limit holds for every file the process writes, so it is lifted before the results are
    // checked and any failure is printed.
    setrlimit(RLIMIT_FSIZE, &old);
    // The first write fits 100 of its 150 bytes and succeeds short. The second finds no room at
    // all, and only then is the disk reported full.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(firstDone, 100);
    EXPECT_EQ(second, DOSERR_DISK_FULL);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(FileServicesTest, CurrentDirFormsAndTheSizeLimit) {
    char buffer[DEST_DIR_SIZE];
    ASSERT_EQ(GetCurrentDir(buffer, sizeof buffer), 0);
    // A root keeps its backslash, while a folder is returned without one at the end.
    EXPECT_STREQ(buffer, "D:\\");
    fs::create_directories(DriveD() / "SUB");
    ASSERT_EQ(Int21ChangeDirectory("SUB"), 0);
    ASSERT_EQ(GetCurrentDir(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "D:\\SUB");

    // Seven components of 8 bytes: "D:\" + 62 bytes = 65 characters, which just fit 66.
    std::string fits = "D:";
    // Each round adds nine bytes, a backslash and eight characters, so the total is 2 + 7 * 9 =
    // 65. The digit keeps the names distinct.
    for (int i = 0; i < 7; ++i) {
        fits += "\\AAAAAAA" + std::to_string(i);
    }
    std::string longer = fits.substr(0, fits.size() - 8) + "AAAAAA6.X"; // one byte more
    for (const std::string& dir : {fits, longer}) {
        std::string host;
        // Names that do not exist resolve as written, so the resolver supplies the host path at
        // which to make them.
        ASSERT_TRUE(host::ResolveDosPath(dir.c_str(), &host));
        fs::create_directories(host);
    }
    ASSERT_EQ(Int21ChangeDirectory(fits.c_str()), 0);
    ASSERT_EQ(GetCurrentDir(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), fits.substr(0, 2) + fits.substr(2));
    EXPECT_EQ(std::strlen(buffer), 65u);

    ASSERT_EQ(Int21ChangeDirectory(longer.c_str()), 0);
    // The fill shows that a refused call writes nothing, not even a cut path. The comparison gives
    // the length because no terminator is left in the buffer.
    std::memset(buffer, 'p', sizeof buffer);
    EXPECT_NE(GetCurrentDir(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'p'));
}

TEST_F(FileServicesTest, DeletingAMissingFileChangesNothing) {
    WriteFile(DriveD() / "OTHER.TXT", "stays");
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile("D:\\MISSING.TXT", &of, OF_DELETE), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, DOSERR_FILE_NOT_FOUND);
    // The single entry also proves that the failed delete did not create the file it was asked
    // for.
    EXPECT_EQ(std::distance(fs::directory_iterator(DriveD()), fs::directory_iterator()), 1);
    EXPECT_EQ(ReadFile(DriveD() / "OTHER.TXT"), "stays");
    EXPECT_NE(OpenFile("d:\\other.txt", &of, OF_DELETE), HFILE_ERROR);
    // The path is reported in full and in capitals, whatever form the caller used.
    EXPECT_STREQ(of.szPathName, "D:\\OTHER.TXT");
    EXPECT_FALSE(fs::exists(DriveD() / "OTHER.TXT"));
}

TEST_F(FileServicesTest, HandlesRunOutAtTwenty) {
    WriteFile(DriveD() / "F.TXT", "f");
    std::vector<i16> handles;
    for (;;) {
        i16 handle = NO_FILE;
        u16 error = DosOpen("D:\\F.TXT", DOS_READ_DENY_WRITE, &handle);
        if (error != 0) {
            EXPECT_EQ(error, DOSERR_TOO_MANY_OPEN_FILES);
            break;
        }
        handles.push_back(handle);
        // Without this stop the loop would run on if the limit were not enforced.
        ASSERT_LE(handles.size(), 20u);
    }
    EXPECT_EQ(handles.size(), 20u);
    // Each handle must close cleanly, so none was given out twice.
    for (i16 handle : handles) {
        EXPECT_EQ(DosClose(handle), 0);
    }
}

} // namespace
