// Short names as DOS saw a long-name disk: which host names keep their own name and which get an
// alias, the lowest free number, lookups by alias, changes made from outside, device names,
// trailing dots and refused drives.
#include "support/machine_fixture.h"

#include "base/host_notes.h"
#include "int21.h"
#include "kernel/machine.h"
#include "win16.h"

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace {

class ShortNameTest : public MachineTest {
  protected:
    // DOS name -> size (directories -1) of everything a search of the pattern lists.
    std::map<std::string, long> Listing(const std::string& pattern) {
        std::map<std::string, long> names;
        DosFindData data{};
        for (uint16_t error = Int21FindFirst(pattern.c_str(), DOS_ATTR_DIRECTORY, &data);
             error == 0; error = Int21FindNext(&data)) {
            bool dir = (data.attributes & DOS_ATTR_DIRECTORY) != 0;
            names[data.name] = dir ? -1 : static_cast<long>(data.size);
        }
        return names;
    }

    void CreateDos(const std::string& dosPath, const std::string& text) {
        uint16_t handle = 0;
        ASSERT_EQ(Int21Create(dosPath.c_str(), 0, &handle), 0) << dosPath;
        uint16_t done = 0;
        Int21Write(handle, text.data(), static_cast<uint16_t>(text.size()), &done);
        ASSERT_EQ(Int21Close(handle), 0);
    }
};

TEST_F(ShortNameTest, EveryHostNameHasADosNameThatOpensIt) {
    struct Case {
        const char* hostName;
        const char* dosName;
    } cases[] = {
        {"file.txt", "FILE.TXT"},            // valid 8.3: its own name, upper case
        {"README.TXT", "README.TXT"},        // upper case keeps its own name ...
        {"readme.txt", "README~1.TXT"},      // ... and the lower-case twin takes an alias
        {"archive.tar.gz", "ARCHIV~1.GZ"},   // several dots: the last extension
        {"My File.text", "MYFILE~1.TEX"},    // blanks dropped, extension cut to 3
        {"LongNameOne.txt", "LONGNA~1.TXT"}, // collisions count up
        {"LongNameTwo.txt", "LONGNA~2.TXT"},
        {"a+b=c.txt", "A_B_C~1.TXT"},                           // characters DOS forbids become '_'
        {"\xf0\x9f\x98\x80.txt", "_~1.TXT"},                    // no CP932 form
        {"日本語の名前.txt", "\x93\xfa\x96\x7b\x8c\xea~1.TXT"}, // six bytes of CP932
    };
    std::map<std::string, long> expected;
    for (const Case& c : cases) {
        WriteFile(DriveD() / c.hostName, c.hostName);
        expected[c.dosName] = static_cast<long>(std::string(c.hostName).size());
    }
    fs::create_directories(DriveD() / "Folder A");
    expected["FOLDER~1"] = -1;
    WriteFile(DriveD() / ".quorvane-NEW.TXT-x1y2z3", "temporary"); // the host's own: never listed
    EXPECT_EQ(Listing("D:\\*.*"), expected);
    for (const Case& c : cases) {
        EXPECT_EQ(ReadDos(std::string("D:\\") + c.dosName), c.hostName) << c.dosName;
    }
    EXPECT_EQ(ReadDos("D:\\readme.txt"), "readme.txt");         // the exact name first
    EXPECT_EQ(ReadDos("D:\\archive.tar.gz"), "archive.tar.gz"); // long names as written too
    EXPECT_EQ(Listing("D:\\LONGNA~?.TXT").size(), 2u);
    CreateDos("D:\\FOLDER~1\\INSIDE.TXT", "in");
    EXPECT_EQ(ReadFile(DriveD() / "Folder A" / "INSIDE.TXT"), "in");
    ASSERT_EQ(Int21ChangeDirectory("D:\\Folder A"), 0);
    char dir[64] = "poison";
    ASSERT_EQ(Int21GetCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "FOLDER~1");
}

// Dot entries of a home folder are not DOS names: no listing, alias, case or cut reaches them,
// so a program that writes PROFIL~1 or .SSH\AUTHOR~1 makes new files beside them. Only the
// exact spelling does (the program's own names, such as .PRO, stay usable).
TEST_F(ShortNameTest, DotEntriesAreReachedOnlyByTheirExactName) {
    WriteFile(DriveD() / ".bashrc", "bashrc");
    WriteFile(DriveD() / ".profile", "profile");
    fs::create_directories(DriveD() / ".ssh");
    WriteFile(DriveD() / ".ssh" / "authorized_keys", "keys");
    WriteFile(DriveD() / "notes.txt", "notes");
    EXPECT_EQ(Listing("D:\\*.*"), (std::map<std::string, long>{{"NOTES.TXT", 5}}));
    const struct {
        const char* dosPath;
        const char* read;
    } lookups[] = {
        {"D:\\BASHRC~1", "(no file)"}, // no alias
        {"D:\\PROFIL~1", "(no file)"},
        {"D:\\.Bashrc", "(no file)"}, // no other case
        {"D:\\.PROFILE", "(no file)"},
        {"D:\\.PRO", "(no file)"}, // no cut to 8.3
        {"D:\\.SSH\\AUTHOR~1", "(no file)"},
        {"D:\\.profile", "profile"}, // the exact name
        {"D:\\.ssh\\authorized_keys", "keys"},
        {"D:\\.ssh\\AUTHOR~1", "keys"}, // inside, an ordinary entry has its alias
    };
    for (const auto& lookup : lookups) {
        EXPECT_EQ(ReadDos(lookup.dosPath), lookup.read) << lookup.dosPath;
    }
    CreateDos("D:\\PROFIL~1", "new");
    CreateDos("D:\\.PRO", "cut");
    EXPECT_EQ(ReadDos("D:\\.PRO"), "cut");
    ASSERT_EQ(Int21MakeDir("D:\\.SSH"), 0);
    CreateDos("D:\\.SSH\\AUTHOR~1", "member");
    EXPECT_EQ(ReadFile(DriveD() / ".profile"), "profile");
    EXPECT_EQ(ReadFile(DriveD() / ".ssh" / "authorized_keys"), "keys");
    EXPECT_EQ(ReadFile(DriveD() / "PROFIL~1"), "new");
    EXPECT_EQ(ReadFile(DriveD() / ".SSH" / "AUTHOR~1"), "member");
    EXPECT_EQ(Listing("D:\\*.*"), (std::map<std::string, long>{{"NOTES.TXT", 5}, {"PROFIL~1", 3}}));
}

TEST_F(ShortNameTest, AliasesTakeTheLowestFreeNumberAndStayPut) {
    WriteFile(DriveD() / "Document One.txt", "1");
    WriteFile(DriveD() / "Document Two.txt", "2");
    WriteFile(DriveD() / "Document Six.txt", "6");
    // Sorted by host name: One ~1, Six ~2, Two ~3.
    ASSERT_EQ(Listing("D:\\DOCUME~?.TXT").size(), 3u);
    EXPECT_EQ(ReadDos("D:\\DOCUME~3.TXT"), "2");
    ASSERT_EQ(Int21Delete("D:\\DOCUME~1.TXT"), 0);
    EXPECT_FALSE(fs::exists(DriveD() / "Document One.txt"));
    CreateDos("D:\\Document Ten.txt", "10"); // a long name made by the program: ~1 is free again
    EXPECT_EQ(ReadDos("D:\\DOCUME~1.TXT"), "10");
    EXPECT_EQ(ReadDos("D:\\DOCUME~2.TXT"), "6");
    EXPECT_EQ(ReadDos("D:\\DOCUME~3.TXT"), "2");
    EXPECT_EQ(Listing("D:\\DOCUME~?.TXT").size(), 3u);
}

// Names the program makes are named at once, without a listing in between: an 8.3 name is
// itself, a long one gets the next alias (in a folder large enough to be trusted as cached).
TEST_F(ShortNameTest, NamesTheProgramMakesKeepTheirDosNames) {
    for (int i = 0; i < 40; ++i) {
        WriteFile(DriveD() / ("FILE" + std::to_string(i) + ".TXT"), "x");
    }
    WriteFile(DriveD() / "Long Name A.txt", "a");
    uint16_t attributes = 0;
    ASSERT_NE(Int21GetAttributes("D:\\NEWDIR", &attributes), 0); // the folder is now cached
    std::vector<std::string> notes;
    uint64_t listener = host::AddNoteListener(
        [&notes](const host::HostNote& note) { notes.push_back(note.kind + ": " + note.text); });
    ASSERT_EQ(Int21MakeDir("D:\\NEWDIR"), 0);
    CreateDos("D:\\NEW.TXT", "new");
    CreateDos("D:\\Long Name B.txt", "b");
    CreateDos("D:\\LONGNA~1.TXT", "replaced");
    EXPECT_EQ(ReadFile(DriveD() / "Long Name A.txt"), "replaced");
    host::RemoveNoteListener(listener);
    EXPECT_EQ(notes,
              (std::vector<std::string>{
                  "alias: new name 'Long Name B.txt' in D:\\ is LONGNA~2.TXT on the DOS side",
                  "alias: replaced 'Long Name A.txt' in D:\\, LONGNA~1.TXT on the DOS side"}));
    ASSERT_EQ(Int21ChangeDirectory("D:\\NEWDIR"), 0);
    char dir[64] = "poison";
    ASSERT_EQ(Int21GetCurrentDirectory(0, dir), 0);
    EXPECT_STREQ(dir, "NEWDIR");
    OFSTRUCT of{};
    ASSERT_NE(OpenFile("D:\\new.txt", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "D:\\NEW.TXT");
    ASSERT_NE(OpenFile("D:\\Long Name B.txt", &of, OF_EXIST), HFILE_ERROR);
    EXPECT_STREQ(of.szPathName, "D:\\LONGNA~2.TXT");
}

TEST_F(ShortNameTest, ChangesFromOutsideAreSeen) {
    fs::create_directories(DriveD() / "OUT");
    CreateDos("D:\\OUT\\OWN.TXT", "own");
    ASSERT_EQ(Listing("D:\\OUT\\*.*").count("OWN.TXT"), 1u);
    // A change within the same timestamp tick leaves the stamp as it was: shown by putting the
    // stamp back after the change. Both a lookup and a listing still see it.
    CreateDos("D:\\OUT\\OWN2.TXT", "own2");
    struct stat before {};
    ASSERT_EQ(stat((DriveD() / "OUT").c_str(), &before), 0);
    WriteFile(DriveD() / "OUT" / "Same.txt", "s");
    WriteFile(DriveD() / "OUT" / "same tick.txt", "same");
    struct timespec stamps[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, (DriveD() / "OUT").c_str(), stamps, 0), 0);
    EXPECT_EQ(ReadDos("D:\\OUT\\SAME.TXT"), "s");
    EXPECT_EQ(Listing("D:\\OUT\\SAMETI~1.TXT").size(), 1u);
    fs::remove(DriveD() / "OUT" / "OWN2.TXT");
    fs::remove(DriveD() / "OUT" / "same tick.txt");
    fs::remove(DriveD() / "OUT" / "Same.txt");
    // Another process adds and removes entries, within the same timestamp tick or later.
    WriteFile(DriveD() / "OUT" / "Added Later.txt", "added");
    WriteFile(DriveD() / "OUT" / "lower.txt", "lower");
    fs::remove(DriveD() / "OUT" / "OWN.TXT");
    std::map<std::string, long> listed = Listing("D:\\OUT\\*.*");
    EXPECT_EQ(listed, (std::map<std::string, long>{
                          {".", -1}, {"..", -1}, {"ADDEDL~1.TXT", 5}, {"LOWER.TXT", 5}}));
    EXPECT_EQ(ReadDos("D:\\OUT\\ADDEDL~1.TXT"), "added");
    EXPECT_EQ(ReadDos("D:\\OUT\\OWN.TXT"), "(no file)");
    // Found by case without a listing in between: a lookup that misses asks the host again.
    WriteFile(DriveD() / "OUT" / "quiet.txt", "quiet");
    EXPECT_EQ(ReadDos("D:\\OUT\\QUIET.TXT"), "quiet");
    fs::remove(DriveD() / "OUT" / "lower.txt");
    EXPECT_EQ(ReadDos("D:\\OUT\\LOWER.TXT"), "(no file)");
    CreateDos("D:\\OUT\\LOWER.TXT", "new");
    EXPECT_EQ(ReadFile(DriveD() / "OUT" / "LOWER.TXT"), "new");
}

TEST_F(ShortNameTest, DevicesTrailingDotsAndRefusedNames) {
    std::vector<std::string> notes;
    uint64_t listener = host::AddNoteListener(
        [&notes](const host::HostNote& note) { notes.push_back(note.kind + ": " + note.text); });
    fs::create_directories(DriveD() / "SUB");
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM4", "LPT1", "LPT3", "CLOCK$",
                               "nul.txt", "SUB\\Con.Txt", "NOSUCH\\LPT2.DAT"}) {
        SCOPED_TRACE(device);
        std::string path = std::string("D:\\") + device;
        uint16_t handle = 0;
        ASSERT_EQ(Int21Create(path.c_str(), DOS_ATTR_ARCHIVE, &handle), 0);
        uint16_t done = 0;
        EXPECT_EQ(Int21Write(handle, "data", 4, &done), 0);
        EXPECT_EQ(done, 4); // taken and discarded
        EXPECT_EQ(Int21SetFileTime(handle, 0x5A21, 0), 0);
        EXPECT_EQ(Int21Close(handle), 0);
        uint16_t attributes = 0;
        EXPECT_EQ(Int21GetAttributes(path.c_str(), &attributes), DOSERR_FILE_NOT_FOUND);
        EXPECT_EQ(Int21SetAttributes(path.c_str(), 0), 0);
        ASSERT_EQ(Int21Open(path.c_str(), DOS_OPEN_READ, &handle), 0);
        char buffer[8];
        EXPECT_EQ(Int21Read(handle, buffer, sizeof buffer, &done), 0);
        EXPECT_EQ(done, 0); // end of file at once
        Int21Close(handle);
    }
    EXPECT_EQ(notes.size(), 12u);
    EXPECT_EQ(notes.front(), "device: D:\\CON is a device: nothing was written to a file");
    size_t entries = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DriveD())) {
        entries += entry.is_regular_file() ? 1 : 0;
    }
    EXPECT_EQ(entries, 0u) << "no host file for a device";
    EXPECT_FALSE(fs::exists(DriveD() / "NOSUCH"));

    CreateDos("D:\\SUB.\\NAME.", "dots");
    EXPECT_EQ(ReadFile(DriveD() / "SUB" / "NAME"), "dots");
    EXPECT_EQ(ReadDos("D:\\SUB\\NAME..."), "dots");

    struct Refused {
        const char* path;
        uint16_t error;
    } refused[] = {
        {"1:C.TXT", DOSERR_INVALID_DRIVE}, // ':' after no letter
        {".:B.TXT", DOSERR_INVALID_DRIVE},
        {"Q:\\X.TXT", DOSERR_INVALID_DRIVE},    // a drive that is not mounted
        {"D:\\A:B.TXT", DOSERR_PATH_NOT_FOUND}, // ':' inside a name: DOS's answer for it
        {"D:\\SUB\\X:\\Y", DOSERR_PATH_NOT_FOUND},
        {"D:\\...", DOSERR_PATH_NOT_FOUND}, // nothing left of the name
    };
    notes.clear();
    for (const Refused& r : refused) {
        uint16_t handle = 0;
        EXPECT_EQ(Int21Create(r.path, 0, &handle), r.error) << r.path;
        EXPECT_EQ(Int21MakeDir(r.path), r.error) << r.path;
        uint16_t attributes = 0;
        EXPECT_EQ(Int21GetAttributes(r.path, &attributes), r.error) << r.path;
    }
    EXPECT_EQ(notes.size(), std::size(refused) - 1) << "Q: is merely not mounted: no note";
    EXPECT_EQ(notes.front(), "refused: refused the name 1:C.TXT: invalid drive");
    EXPECT_FALSE(fs::exists(DriveD() / "A:B.TXT"));
    EXPECT_FALSE(fs::exists(DriveD() / "1:C.TXT"));
    host::RemoveNoteListener(listener);
}

} // namespace
