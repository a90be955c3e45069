// Member output end to end: the launcher runs a written image on the drives of a fresh machine
// (C: and D: of the fixture), and the files are read back from the host and through the machine.
#include "platform/files.h"
#include "support/image_writer.h"
#include "support/machine_fixture.h"
#include "support/run_quorvane.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Makes a directory entry by method 'd'. The name goes in exactly as given, so the caller decides
// whether a separator ends it, and with that whether the last component is made.
MemberSpec Directory(const std::string& name) {
    MemberSpec m;
    m.name = name;
    m.method = 'd';
    return m;
}

// Each run starts from an image installed as D:\PROGRAM.EXE. Existing files are prepared through
// the DOS calls of the test process, the launcher works on the same two host folders, and the
// results are read back from there.
class ExtractTest : public MachineTest {
  protected:
    // Takes the image by value because it fills in fields: an empty destination becomes D:\OUT,
    // while the caption is always replaced, so a test that checks it must expect "Output Test".
    RunResult Run(ImageSpec image, const std::string& script = "",
                  std::vector<std::string> args = {}) {
        if (image.defaultDir.empty()) {
            image.defaultDir = "D:\\OUT";
        }
        image.caption = "Output Test";
        InstallImage(BuildImage(image));
        RunOptions options;
        options.image = DriveD() / "PROGRAM.EXE";
        options.machineDir = DriveC();
        options.workDir = DriveD();
        options.script = script;
        options.args = std::move(args);
        // StampsAndAttributesReadBackFromTheHost compares the host's modification time with
        // timegm, which holds only if the launcher turns DOS stamps into host times as UTC.
        options.env = {{"TZ", "UTC"}};
        return RunQuorvane(options);
    }

    // Fits only runs that keep the default destination; files sent to a root or to C: are looked
    // up through DriveD() and DriveC() instead.
    fs::path Out(const fs::path& relative) const { return DriveD() / "OUT" / relative; }

    // Makes an existing file through the machine, with a DOS stamp.
    void MakeExisting(const std::string& dosPath, const std::string& bytes, u16 date, u16 time) {
        // The folder is made on the host first, since the first run that would make it comes
        // later. A failed ASSERT in this helper leaves only the helper, and the calling test goes
        // on.
        fs::create_directories(DriveD() / "OUT");
        i16 handle = NO_FILE;
        ASSERT_EQ(DosCreate(dosPath.c_str(), ATTR_ARCHIVE, &handle), 0) << dosPath;
        u16 done = 0;
        ASSERT_EQ(DosWrite(handle, bytes.data(), static_cast<u16>(bytes.size()), &done), 0);
        // The stamp is set through the open handle after the write, so that writing the data does
        // not replace it with the current time.
        ASSERT_EQ(DosSetFileTime(handle, date, time), 0);
        ASSERT_EQ(DosClose(handle), 0);
    }

    // Every host path below the fixture's root that lies outside the two drives.
    std::set<fs::path> OutsideTheDrives() const {
        // Collects paths, not contents: comparing two of these sets shows files added or removed,
        // but not an existing file whose bytes changed.
        std::set<fs::path> found;
        fs::path root = DriveC().parent_path();
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->path() == DriveC() || it->path() == DriveD()) {
                // Has to come before the loop's increment, which would otherwise descend into the
                // drive. The continue also keeps the drive's own path out of the set.
                it.disable_recursion_pending();
                continue;
            }
            found.insert(it->path());
        }
        return found;
    }
};

// Returns every text sent to one control in the order of the events, so a text shown only for a
// moment can still be found after the run.
std::vector<std::string> Texts(const RunResult& run, const std::string& id) {
    std::vector<std::string> texts;
    for (const Event& e : run.Events("text")) {
        if (e["id"] == id) {
            texts.push_back(e["text"]);
        }
    }
    return texts;
}

// Compares whole strings; a text that merely contains the wanted one does not count.
bool Has(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST_F(ExtractTest, NestedDirectoriesAndDirectoryEntries) {
    ImageSpec image;
    // The literal with 0xFF is split because the C after it is a hex digit and would be read as
    // part of the escape. That name uses both '/' and 0xFF as separators and must give A/B/C.TXT.
    image.members = {
        StoredMember("DOCS\\README.TXT", "readme"),
        Directory("DOCS\\SUB\\"),
        Directory("EMPTY\\DIR\\"),
        Directory("TOP\\LEAF"), // no separator at the end: only TOP is made
        StoredMember("A/B\xFF"
                     "C.TXT",
                     "abc"),
        StoredMember("LONGFILENAME.TEXT", "long"),
        StoredMember("DEEP\\PATH\\LONGDIRECTORY\\FILE.TXT", "deep"),
    };
    RunResult run = Run(image);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("DOCS/README.TXT")), "readme");
    EXPECT_TRUE(fs::is_directory(Out("DOCS/SUB")));
    EXPECT_TRUE(fs::is_directory(Out("EMPTY/DIR")));
    EXPECT_TRUE(fs::is_directory(Out("TOP")));
    EXPECT_FALSE(fs::exists(Out("TOP/LEAF")));
    EXPECT_EQ(ReadFile(Out("A/B/C.TXT")), "abc");
    // Each component is cut to 8.3 on its own: LONGFILENAME keeps 8 characters and TEXT keeps 3.
    // The directory LONGDIRECTORY below becomes LONGDIRE by the same rule.
    EXPECT_EQ(ReadFile(Out("LONGFILE.TEX")), "long");
    EXPECT_EQ(ReadFile(Out("DEEP/PATH/LONGDIRE/FILE.TXT")), "deep");

    std::vector<std::string> names = Texts(run, "101");
    EXPECT_TRUE(Has(names, "D:/OUT/DOCS/README.TXT"));
    EXPECT_TRUE(Has(names, "D:/OUT/EMPTY/DIR/"));
    // 34 bytes: shortened to 31 that end with the file title.
    EXPECT_TRUE(Has(names, "D:/OUT/DEEP/PATH/LO.../FILE.TXT"));
    EXPECT_TRUE(Has(Texts(run, "102"), "Extract0%"));
}

TEST_F(ExtractTest, MemberNamesCannotEscapeTheMachine) {
    // Z: is the host's root and read-only; a name on it must be refused, not written.
    fs::path hostTarget = fs::temp_directory_path() / "QVESCAPE.TXT";
    // A file left at this path would make the check after the run meaningless, so the test stops
    // here instead.
    ASSERT_FALSE(fs::exists(hostTarget));
    // With /tmp as the temporary directory this gives Z:\tmp\QVESCAPE.TXT.
    std::string zName = "Z:" + hostTarget.string();
    std::replace(zName.begin(), zName.end(), '/', '\\');

    ImageSpec image;
    // The refused name stands next to last: the members before it show where odd names land, and
    // AFTER.TXT behind it shows that the pass ends at the refusal.
    image.members = {
        StoredMember("C:\\ESCAPE1.TXT", "1"), // its own drive: the machine's C:
        StoredMember("\\ROOT1.TXT", "2"),     // a root: that of the destination's drive
        StoredMember("/ROOT2.TXT", "3"),
        StoredMember("..\\..\\..\\UP.TXT", "4"),   // ".." cannot name a parent once cut to 8.3
        StoredMember("\\\\\\\\\\\\MANY.TXT", "5"), // a run of separators
        StoredMember("SUB\\\\\\\\X.TXT", "6"),
        StoredMember("\x81/E.TXT", "7"), // a lone lead byte, cut off by the '/': an empty component
        StoredMember("\x81\\G.TXT", "10"), // 0x81 0x5C is one character, not a separator
        StoredMember("..\xFF..\xFF"
                     "F.TXT",
                     "8"), // 0xFF separators
        StoredMember("C:..\\..\\CDOT.TXT", "9"),
        StoredMember(zName, "must not land"),
        StoredMember("AFTER.TXT", "not reached"),
    };
    std::set<fs::path> before = OutsideTheDrives();
    RunResult run = Run(image);
    // The exit code is 1 here although a member was refused, as it is after a cancel or a CRC
    // error below, so the boxes and files have to tell these outcomes apart.
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;

    EXPECT_EQ(ReadFile(DriveC() / "ESCAPE1.TXT"), "1");
    EXPECT_EQ(ReadFile(DriveD() / "ROOT1.TXT"), "2");
    EXPECT_EQ(ReadFile(DriveD() / "ROOT2.TXT"), "3");
    // Each ".." turns into a directory named "_", so three of them lead three levels down from OUT
    // instead of up.
    EXPECT_EQ(ReadFile(Out("_/_/_/UP.TXT")), "4");
    EXPECT_EQ(ReadFile(DriveD() / "MANY.TXT"), "5");
    EXPECT_EQ(ReadFile(Out("SUB/X.TXT")), "6");
    EXPECT_EQ(ReadFile(Out("E.TXT")), "7");
    EXPECT_EQ(ReadFile(Out(fs::path(u8"\u2015G.TXT"))), "10");
    EXPECT_EQ(ReadFile(Out("_/_/F.TXT")), "8");
    // The drive letter is honoured, but the ".." parts after it become "_" directories below the
    // root of C:.
    EXPECT_EQ(ReadFile(DriveC() / "_/_/CDOT.TXT"), "9");

    EXPECT_FALSE(fs::exists(hostTarget));
    EXPECT_FALSE(fs::exists(Out("AFTER.TXT")));
    std::vector<Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_EQ(boxes[0]["text"], "'D:\\PROGRAM.EXE' Open Error    ");
    EXPECT_EQ(OutsideTheDrives(), before) << "something was written outside C: and D:";
}

TEST_F(ExtractTest, ShiftJisNamesBecomeUtf8HostNamesAndReadBack) {
    ImageSpec image;
    image.members = {
        StoredMember("\x83\x65\x83\x58\x83\x67.TXT", "test"), // テスト.TXT
        StoredMember("\x95\x5C\\\x8E\x9A.TXT", "hyo"),        // 表\字.TXT, trail byte 0x5C
        StoredMember("\x83\x5C\x83\x74\x83\x67.TXT", "soft"), // ソフト.TXT, trail byte 0x5C
        StoredMember("A\x83\x65\x83\x58\x83\x67\x83\x74.TXT",
                     "cut"), // 9 bytes: the last character goes
    };
    RunResult run = Run(image);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;

    // The same file under its two names: UTF-8 on the host, Shift-JIS bytes for the DOS calls. In
    // the last case 1 + 4 * 2 = 9 bytes exceed the limit of 8, and since half a character cannot
    // stay, 7 bytes remain.
    struct Case {
        fs::path host;
        std::string dos;
        std::string data;
    } cases[] = {
        {fs::path(u8"テスト.TXT"), "D:\\OUT\\\x83\x65\x83\x58\x83\x67.TXT", "test"},
        {fs::path(u8"表") / fs::path(u8"字.TXT"), "D:\\OUT\\\x95\x5C\\\x8E\x9A.TXT", "hyo"},
        {fs::path(u8"ソフト.TXT"), "D:\\OUT\\\x83\x5C\x83\x74\x83\x67.TXT", "soft"},
        {fs::path(u8"Aテスト.TXT"), "D:\\OUT\\A\x83\x65\x83\x58\x83\x67.TXT", "cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.string());
        EXPECT_EQ(ReadFile(Out(c.host)), c.data);
        i16 handle = NO_FILE;
        ASSERT_EQ(DosOpen(c.dos.c_str(), DOS_READ_DENY_WRITE, &handle), 0);
        // Larger than the longest data here, so extra bytes in the file would raise the count and
        // fail the comparison.
        char buffer[16] = {};
        u16 done = 0;
        EXPECT_EQ(DosRead(handle, buffer, sizeof buffer, &done), 0);
        DosClose(handle);
        EXPECT_EQ(std::string(buffer, done), c.data);
    }
}

TEST_F(ExtractTest, OverwriteQuestionIsOwnedByTheDialog) {
    // "no" skips just the one file and B.TXT still follows; "cancel" ends the pass before it.
    struct Case {
        const char* answer;
        const char* a;
        bool bExtracted;
    } cases[] = {{"yes", "new", true}, {"no", "old", true}, {"cancel", "old", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The "yes" and "no" rounds leave B.TXT behind, which would spoil the check after "cancel"
        // and bring up a second question. Removing a file that is not there is no error.
        fs::remove(Out("B.TXT"));
        MakeExisting("D:\\OUT\\A.TXT", "old", 0x5A21, 0x6000);
        ImageSpec image;
        image.members = {StoredMember("A.TXT", "new"), StoredMember("B.TXT", "b")};
        RunResult run = Run(image, std::string("key Enter\nanswer ") + c.answer + "\n");
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
        EXPECT_EQ(ReadFile(Out("A.TXT")), c.a);
        EXPECT_EQ(fs::exists(Out("B.TXT")), c.bExtracted);
        std::vector<Event> boxes = run.Events("box");
        ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
        EXPECT_EQ(boxes[0]["text"], "'D:/OUT/A.TXT' Overwritting OK?");
        EXPECT_EQ(boxes[0]["style"], "35");
        EXPECT_EQ(boxes[0]["owner"], "SfxDialog");
        EXPECT_EQ(boxes[0]["caption"], "Output Test");
    }
}

TEST_F(ExtractTest, KeepNewerFromTheCommandLineWithOverwriteAll) {
    // The time of day is earlier than the member's 12:00:00, so the file counts as newer only if
    // the date is compared first.
    MakeExisting("D:\\OUT\\NEWER.TXT", "kept", 0x5A22, 0x0000); // a day later
    // 0x5F7D is 11 << 11 | 59 << 5 | 29, and DOS counts seconds in twos, so 29 means 58.
    MakeExisting("D:\\OUT\\OLDER.TXT", "old", 0x5A21, 0x5F7D);  // 11:59:58, 2 seconds earlier
    MakeExisting("D:\\OUT\\SAME.TXT", "same", 0x5A21, 0x6000);
    ImageSpec image;
    image.flags = 0x02; // overwrite all
    image.members = {StoredMember("NEWER.TXT", "n"), StoredMember("OLDER.TXT", "o"),
                     StoredMember("SAME.TXT", "s")};
    RunResult run = Run(image, "", {"-c-"});
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("NEWER.TXT")), "kept");
    EXPECT_EQ(ReadFile(Out("OLDER.TXT")), "o");
    // An equal stamp keeps the file too: with -c- only a file that is strictly older is replaced.
    EXPECT_EQ(ReadFile(Out("SAME.TXT")), "same");
}

// A member stamp the host time cannot hold (day 0, month 13, second 60) reads back as it was
// written, so -c- keeps the file that carries the member's own stamp instead of replacing it.
TEST_F(ExtractTest, KeepNewerKnowsAStampTheHostTimeCannotHold) {
    struct Case {
        const char* what;
        uint16_t date;
        uint16_t time;
    } cases[] = {
        {"day 0", 0x5A20, 0x6000},
        {"month 13", static_cast<uint16_t>((45 << 9) | (13 << 5) | 1), 0x6000},
        {"second 60", 0x5A21, static_cast<uint16_t>((12 << 11) | 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Out(""));
        // Both runs carry the same stamp and differ in their data. If day 0 of January 2025 came
        // back as 31 December 2024, the file would look older and "second" would replace it.
        for (const char* data : {"first", "second"}) {
            MemberSpec m = StoredMember("A.TXT", data);
            m.dosDate = c.date;
            m.dosTime = c.time;
            ImageSpec image;
            image.flags = 0x02; // overwrite all
            image.members = {m};
            RunResult run = Run(image, "", {"-c-"});
            EXPECT_EQ(run.exitCode, 1) << run.stderrText;
            EXPECT_TRUE(run.Events("box").empty()) << run.stderrText;
        }
        EXPECT_EQ(ReadFile(Out("A.TXT")), "first");
    }
}

TEST_F(ExtractTest, StampsAndAttributesReadBackFromTheHost) {
    // Mode 0 applies the member's attributes, here read-only and archive (0x01 | 0x20); mode 1
    // leaves them at 0. The time stamp is expected in both.
    for (u8 attrMode : {0, 1}) {
        SCOPED_TRACE(int(attrMode));
        fs::remove_all(DriveD() / "OUT");
        ImageSpec image;
        image.attrMode = attrMode;
        MemberSpec m = StoredMember("RO.TXT", "read only");
        m.attribute = 0x21;
        // 0x5A4F is 45 << 9 | 2 << 5 | 15, with years counted from 1980; the time 0x7A2F is 15 <<
        // 11 | 17 << 5 | 15, the last field in units of two seconds.
        m.dosDate = 0x5A4F; // 2025-02-15
        m.dosTime = 0x7A2F; // 15:17:30
        image.members = {m};
        RunResult run = Run(image);
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
        EXPECT_EQ(ReadFile(Out("RO.TXT")), "read only");

        struct stat info {};
        ASSERT_EQ(stat(Out("RO.TXT").c_str(), &info), 0);
        std::tm utc{};
        utc.tm_year = 2025 - 1900;
        // Months count from 0 in std::tm, so 1 is February.
        utc.tm_mon = 1;
        utc.tm_mday = 15;
        utc.tm_hour = 15;
        utc.tm_min = 17;
        utc.tm_sec = 30;
        EXPECT_EQ(info.st_mtime, timegm(&utc));
        bool writable = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
        EXPECT_EQ(writable, attrMode != 0);

        // Starts at a value neither mode expects, so a call that reports success without filling
        // it in is noticed.
        u16 attributes = 0xFFFF;
        ASSERT_EQ(DosGetAttributes("D:\\OUT\\RO.TXT", &attributes), 0);
        EXPECT_EQ(attributes, attrMode == 0 ? 0x21 : 0);
        fs::permissions(Out("RO.TXT"), fs::perms::owner_write, fs::perm_options::add);
    }
}

// The broken member's file goes; the file it was to replace keeps its name and bytes.
TEST_F(ExtractTest, WrongCrcKeepsTheOldFileAndEndsThePass) {
    MakeExisting("D:\\OUT\\A.TXT", "old", 0x5A21, 0x6000);
    ImageSpec image;
    // Overwriting without asking keeps the question box away, so the single box expected below is
    // the CRC error.
    image.flags = 0x02;
    MemberSpec bad = StoredMember("A.TXT", "corrupt");
    // Flipping one bit of the right CRC guarantees a mismatch whatever the data is.
    bad.crc = static_cast<uint16_t>(Crc16("corrupt") ^ 0x0100);
    bad.attribute = 0x21;
    image.members = {bad, StoredMember("B.TXT", "b")};
    RunResult run = Run(image);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(ReadFile(Out("A.TXT")), "old");
    EXPECT_FALSE(fs::exists(Out("B.TXT")));
    std::vector<Event> boxes = run.Events("box");
    ASSERT_EQ(boxes.size(), 1u) << run.stderrText;
    EXPECT_EQ(boxes[0]["text"], "'D:/OUT/A.TXT' CRC Error ");
}

} // namespace
