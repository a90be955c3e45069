// How DOS paths land on the host: drive forms, '.', '..', case and 8.3 matching, the code page,
// read-only Z: and symbolic links that would lead off a drive.
#include "support/machine_fixture.h"

#include "base/code_page.h"
#include "fs/cached_directories.h"
#include "fs/drives.h"
#include "int21.h"
#include "kernel/machine.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;
using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class DosPathTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        fs::create_directories(DriveD() / "Downloads");
        WriteFile(DriveD() / "Downloads" / "readme.txt", "read me");
        fs::create_directories(DriveD() / "sub");
        WriteFile(DriveD() / "sub" / "file.txt", "file");
    }

    // The host path a DOS path resolves to, relative to the test's root ("d/sub/file.txt").
    std::string Landing(const std::string& dosPath) {
        std::string host;
        if (!host::ResolveDosPath(dosPath.c_str(), &host)) {
            return "(unresolved)";
        }
        std::string root = fs::canonical(DriveC().parent_path()).string() + "/";
        return host.rfind(root, 0) == 0 ? host.substr(root.size()) : host;
    }
};

TEST_F(DosPathTest, PathFormsLandOnTheirDrive) {
    struct Case {
        const char* dosPath;
        const char* landing;
    } cases[] = {
        {"D:\\DOWNLOAD\\README.TXT", "d/Downloads/readme.txt"}, // 8.3 form and case
        {"d:/downloads/readme.txt", "d/Downloads/readme.txt"},  // lower-case drive, '/'
        {"\\sub\\file.txt", "d/sub/file.txt"},                  // no drive: the current one
        {"sub/./file.txt", "d/sub/file.txt"},
        {"sub\\..\\sub\\file.txt", "d/sub/file.txt"},
        {"..\\..\\sub\\file.txt", "d/sub/file.txt"}, // '..' stops at the root
        {"C:\\..\\WINDOWS\\SYSTEM", "c/WINDOWS/SYSTEM"},
        {"c:windows", "c/WINDOWS"},              // relative to C:'s current directory
        {"D:\\new\\Name.TXT", "d/new/Name.TXT"}, // no such entry: as written
        {"D:", "d"},
        {"D:\\", "d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Landing(c.dosPath), c.landing) << c.dosPath;
    }
    EXPECT_EQ(Landing("Z:\\"), "/");
    EXPECT_EQ(Landing("Q:\\X"), "(unresolved)");
    EXPECT_EQ(ReadDos("D:\\DOWNLOAD\\README.TXT"), "read me");
}

TEST_F(DosPathTest, RelativePathsFollowTheDrivesCurrentDirectory) {
    ASSERT_EQ(Int21ChangeDirectory("D:\\SUB"), 0);
    ASSERT_EQ(Int21ChangeDirectory("C:\\WINDOWS"), 0);
    EXPECT_EQ(Landing("file.txt"), "d/sub/file.txt");
    EXPECT_EQ(Landing("..\\Downloads"), "d/Downloads");
    EXPECT_EQ(Landing("C:SYSTEM"), "c/WINDOWS/SYSTEM");
    char dir[64] = "poison";
    ASSERT_EQ(Int21GetCurrentDirectory(3, dir), 0);
    EXPECT_STREQ(dir, "WINDOWS");
    ASSERT_EQ(Int21GetCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "SUB");                                // the DOS name of "sub"
    EXPECT_NE(Int21ChangeDirectory("D:\\sub\\file.txt"), 0); // a file is no directory
    EXPECT_NE(Int21SetCurrentDrive(16), 0);                  // Q: is not mounted
    ASSERT_EQ(Int21SetCurrentDrive(2), 0);
    EXPECT_EQ(Int21GetCurrentDrive(), 2);
    EXPECT_EQ(Landing("SYSTEM"), "c/WINDOWS/SYSTEM");
}

TEST_F(DosPathTest, ShortFormMatchesOnlyAUniqueEntry) {
    WriteFile(DriveD() / "LongNameOne.txt", "one");
    WriteFile(DriveD() / "LongNameTwo.txt", "two");
    fs::create_directories(DriveD() / "My Documents");
    EXPECT_EQ(Landing("D:\\LONGNAME.TXT"), "d/LONGNAME.TXT"); // two candidates: none is meant
    EXPECT_EQ(Landing("D:\\longnameone.txt"), "d/LongNameOne.txt");
    EXPECT_EQ(Landing("D:\\MY_DOCUM"), "d/My Documents"); // the name as the program cuts it
    EXPECT_EQ(Landing("D:\\My Docum"), "d/My Documents");
}

TEST_F(DosPathTest, Cp932NamesAreUtf8OnTheHost) {
    // "日本語.txt" in Shift-JIS, and "ソ" whose trail byte is 0x5C, the byte of '\'.
    const std::string nihongo = "\x93\xfa\x96\x7b\x8c\xea.txt";
    const std::string so = "\x83\x5c.txt";
    WriteFile(DriveD() / "日本語.txt", "japanese");
    EXPECT_EQ(ReadDos("D:\\" + nihongo), "japanese");

    uint16_t handle = 0;
    ASSERT_EQ(Int21Create(("D:\\sub\\" + so).c_str(), 0x20, &handle), 0);
    ASSERT_EQ(Int21Close(handle), 0);
    EXPECT_TRUE(fs::is_regular_file(DriveD() / "sub" / "ソ.txt"));

    EXPECT_EQ(host::AnsiToUtf8(nihongo), "日本語.txt");
    EXPECT_EQ(host::Utf8ToAnsi("日本語.txt"), nihongo);
}

TEST(CodePage, BytesThatDoNotConvertAreKept) {
    struct Case {
        std::string from;
        bool fromAnsi;
    } cases[] = {
        {"abc\x83", true},           // a lead byte without its trail
        {"\xff\xfe", true},          // bytes CP932 does not assign
        {"caf\xc3", false},          // a cut UTF-8 sequence
        {"\xf0\x9f\x98\x80", false}, // a character CP932 lacks
    };
    for (const Case& c : cases) {
        std::string converted = c.fromAnsi ? host::AnsiToUtf8(c.from) : host::Utf8ToAnsi(c.from);
        EXPECT_EQ(converted, c.from);
        if (c.fromAnsi) {
            EXPECT_EQ(host::Utf8ToAnsi(converted), c.from);
        }
    }
}

TEST_F(DosPathTest, HostNamesWithoutAnAnsiFormAreStillReached) {
    WriteFile(DriveD() / "\xf0\x9f\x98\x80.txt", "smile");
    DosFindData found{};
    ASSERT_EQ(Int21FindFirst("D:\\*.TXT", 0, &found), 0);
    EXPECT_STREQ(found.name, "_~1.TXT"); // an alias: the character has no code page form
    EXPECT_EQ(found.size, 5u);
    EXPECT_EQ(ReadDos(std::string("D:\\") + found.name), "smile");
}

TEST_F(DosPathTest, DriveZTakesNoWrites) {
    std::string hostFile = fs::canonical(DriveD() / "sub" / "file.txt").string();
    std::string onZ = "Z:" + hostFile;
    std::string newOnZ = "Z:" + fs::canonical(DriveD()).string() + "/made";
    uint16_t handle = 0;
    EXPECT_EQ(Int21Create(newOnZ.c_str(), 0, &handle), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21Create(onZ.c_str(), 0, &handle), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21Open(onZ.c_str(), DOS_OPEN_READWRITE, &handle), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21MakeDir(newOnZ.c_str()), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21Delete(onZ.c_str()), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21SetAttributes(onZ.c_str(), DOS_ATTR_READONLY), DOSERR_ACCESS_DENIED);
    ASSERT_EQ(Int21Open(onZ.c_str(), DOS_OPEN_READ, &handle), 0);
    uint16_t done = 0;
    EXPECT_EQ(Int21SetFileTime(handle, 0x5A21, 0), DOSERR_ACCESS_DENIED);
    EXPECT_EQ(Int21Write(handle, "x", 1, &done), DOSERR_ACCESS_DENIED);
    Int21Close(handle);
    EXPECT_FALSE(fs::exists(DriveD() / "made"));
    EXPECT_EQ(ReadFile(hostFile), "file");
    EXPECT_TRUE(host::IsDriveReadOnly('Z'));
    EXPECT_FALSE(host::IsDriveReadOnly('d'));
    EXPECT_EQ(host::MountedDrives(), "CDZ");
}

TEST_F(DosPathTest, SymbolicLinksNeverLeaveTheDrive) {
    fs::create_directory_symlink(DriveC(), DriveD() / "outside");        // absolute, off D:
    fs::create_directory_symlink("../c/WINDOWS", DriveD() / "relative"); // relative, off D:
    fs::create_symlink(DriveC() / "missing", DriveD() / "dangling");
    fs::create_directory_symlink("sub", DriveD() / "inside");
    uint16_t handle = 0;
    struct Case {
        const char* dosPath;
    } refused[] = {{"D:\\outside\\WINDOWS"},
                   {"D:\\relative\\x.txt"},
                   {"D:\\dangling"},
                   {"D:\\OUTSIDE\\new.txt"}};
    for (const Case& c : refused) {
        EXPECT_EQ(Int21Create(c.dosPath, 0, &handle), DOSERR_ACCESS_DENIED) << c.dosPath;
        EXPECT_EQ(Int21MakeDir(c.dosPath), DOSERR_ACCESS_DENIED) << c.dosPath;
        std::string host;
        EXPECT_FALSE(host::ResolveDosPath(c.dosPath, &host)) << c.dosPath;
    }
    EXPECT_FALSE(fs::exists(DriveC() / "new.txt"));
    EXPECT_FALSE(fs::exists(DriveC() / "missing"));
    EXPECT_FALSE(fs::exists(DriveC() / "WINDOWS" / "x.txt"));
    EXPECT_EQ(ReadDos("D:\\inside\\file.txt"), "file");
}

} // namespace

namespace {

std::vector<std::string> Listing(const char* pattern, uint16_t attributes) {
    std::vector<std::string> names;
    DosFindData data{};
    for (uint16_t error = Int21FindFirst(pattern, attributes, &data); error == 0;
         error = Int21FindNext(&data)) {
        names.push_back(data.name + std::string(data.attributes & DOS_ATTR_DIRECTORY ? "/" : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(DosPathTest, DirectorySearchListsNamesThatResolveBack) {
    WriteFile(DriveD() / "LongNameOne.txt", "one"); // both cut to LongName.txt: aliases ~1, ~2
    WriteFile(DriveD() / "LongNameTwo.txt", "two");
    WriteFile(DriveD() / "secret.txt", "s");
    ASSERT_EQ(Int21SetAttributes("D:\\SECRET.TXT", DOS_ATTR_HIDDEN), 0);
    using Names = std::vector<std::string>;
    EXPECT_EQ(Listing("D:\\*.*", 0), (Names{"LONGNA~1.TXT", "LONGNA~2.TXT"}));
    EXPECT_EQ(Listing("D:\\*.*", DOS_ATTR_DIRECTORY),
              (Names{"DOWNLO~1/", "LONGNA~1.TXT", "LONGNA~2.TXT", "SUB/"}));
    EXPECT_EQ(Listing("D:\\*.*", DOS_ATTR_HIDDEN),
              (Names{"LONGNA~1.TXT", "LONGNA~2.TXT", "SECRET.TXT"}));
    EXPECT_EQ(Listing("D:\\SUB\\*.*", DOS_ATTR_DIRECTORY), (Names{"../", "./", "FILE.TXT"}));
    EXPECT_EQ(Listing("D:\\SUB\\F?LE.*", 0), Names{"FILE.TXT"});
    EXPECT_EQ(Listing("D:\\SUB\\*.DOC", 0), Names{});
    DosFindData data{};
    EXPECT_EQ(Int21FindFirst("D:\\NOPE\\*.*", 0, &data), DOSERR_PATH_NOT_FOUND);
}

// A folder's cache says a name is not there (so the new file's name costs no host call) only
// while the cache is current: listed, the folder's stamp the recorded one, and no entry of any
// case or DOS name for it. A change from outside, a dot name or a listing due again asks the host.
TEST_F(DosPathTest, AFoldersCacheAnswersForAMissingNameOnlyWhileCurrent) {
    const fs::path folder = DriveD() / "sub";
    WriteFile(folder / "Long Name.txt", "long");
    const std::string dir = folder.string();
    // A stamp well in the past: a listing taken now is not within the stamp's tick.
    auto settle = [&] {
        const struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        utimensat(AT_FDCWD, dir.c_str(), old, 0);
        struct stat info {};
        stat(dir.c_str(), &info);
        return info;
    };
    struct stat info = settle();
    EXPECT_FALSE(host::dos::KnownAbsent(dir, info, "NEW.TXT")); // not listed yet
    ASSERT_NE(host::dos::CachedDirectory(dir, &info, host::dos::CacheUse::Lookup), nullptr);
    const std::pair<const char*, bool> names[] = {
        {"NEW.TXT", true},       {"FILE.TXT", false},  {"file.txt", false},
        {"LONGNA~1.TXT", false}, {".QUORVANE", false},
    };
    for (const auto& [name, absent] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host::dos::KnownAbsent(dir, info, name), absent);
    }
    WriteFile(folder / "NEW.TXT", "from outside");
    struct stat changed {};
    stat(dir.c_str(), &changed);
    EXPECT_FALSE(host::dos::KnownAbsent(dir, changed, "NEW.TXT"));
    host::dos::ResolvedPath resolved;
    ASSERT_EQ(host::dos::Resolve("D:\\SUB\\NEW.TXT", &resolved), 0);
    EXPECT_TRUE(resolved.exists);
    // Just after the host's own change, a small folder is listed again rather than trusted.
    fs::remove(folder / "NEW.TXT");
    info = settle();
    ASSERT_NE(host::dos::CachedDirectory(dir, &info, host::dos::CacheUse::Lookup), nullptr);
    WriteFile(folder / "OWN.TXT", "own");
    host::dos::NoteEntryAdded((folder / "OWN.TXT").string());
    stat(dir.c_str(), &info);
    EXPECT_FALSE(host::dos::KnownAbsent(dir, info, "NEW.TXT"));
}

} // namespace
