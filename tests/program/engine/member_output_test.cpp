// The overwrite policy and the close-time checks of one member, on a fresh machine: what is on the
// drive afterwards, which question or error box was shown, and what the pass is told to do.
#include "engine/member_output.h"

#include "base/errors.h"
#include "engine/member_header.h"
#include "platform/files.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

using testing_support::MachineTest;
using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

// DOS dates hold the year since 1980 in the top 7 bits, then 4 bits of month and 5 of day: 0x5A21
// is 45, 1, 1. Times hold 5 bits of hour, 6 of minute and 5 of seconds halved: 0x6001 is 12, 0, 1,
// so one step is 2 seconds.
constexpr u16 MEMBER_DATE = 0x5A21; // 2025-01-01
constexpr u16 MEMBER_TIME = 0x6001; // 12:00:02, so that one step of dosTime earlier is valid
constexpr u16 ATTR_READ_ONLY = 0x01;
const char* const CAPTION = "Setup Test";
// Open errors name this path, not the output file, and show it with its backslashes; the overwrite
// question and the CRC error name ctx->outPath, which has forward slashes.
const char* const ARCHIVE = "D:\\PROGRAM.EXE";

// The header fields a test may vary. The defaults describe a stored, plain file, so Member{} is
// enough where only the existing file or the settings matter.
struct Member {
    std::string name = "A.TXT";
    char method = '0';
    u16 date = MEMBER_DATE;
    u16 time = MEMBER_TIME;
    u8 attribute = ATTR_ARCHIVE;
};

// Plays the part of the extract pass for a single member: SetMember supplies the header, Extract
// runs open, write and close, and MakeExisting prepares the file that is in the way. The tests
// then look at the host drive, the DOS attributes and the transcript of boxes.
class MemberOutputTest : public MachineTest {
  protected:
    // The base SetUp has to run first, since the lines after it write through ctx. keepNewer and
    // overwriteAll live outside ctx, so they are reset here to keep one test's policy from
    // reaching the next.
    void SetUp() override {
        MachineTest::SetUp();
        lstrcpy(ctx->destDir, "D:\\OUT");
        lstrcpy(ctx->archivePath, ARCHIVE);
        lstrcpy(ctx->config.caption, CAPTION);
        ctx->outFile = NO_FILE;
        keepNewer = 0;
        overwriteAll = 0;
        fs::create_directories(DriveD() / "OUT");
    }

    // Puts a validated header for the member into ctx->header, as the header reader leaves it.
    void SetMember(const Member& m) {
        // Clearing the whole header also ends the name with a zero byte and removes the tail of a
        // longer name from an earlier call.
        std::memset(ctx->header, 0, sizeof ctx->header);
        std::memcpy(&ctx->header[HDR_METHOD], "-lh0-", 5);
        // Replaces the 0 in the -lh0- just copied, so method 'd' gives -lhd-.
        ctx->header[HDR_METHOD_CHAR] = static_cast<u8>(m.method);
        // Time and date are stored low byte first: 0x6001 becomes 0x01, 0x60.
        ctx->header[HDR_DOS_TIME] = static_cast<u8>(m.time & 0xFF);
        ctx->header[HDR_DOS_TIME + 1] = static_cast<u8>(m.time >> 8);
        ctx->header[HDR_DOS_DATE] = static_cast<u8>(m.date & 0xFF);
        ctx->header[HDR_DOS_DATE + 1] = static_cast<u8>(m.date >> 8);
        ctx->header[HDR_ATTRIBUTE] = m.attribute;
        // The length is a single byte, so a test name must stay below 256 bytes.
        ctx->header[HDR_NAME_LENGTH] = static_cast<u8>(m.name.size());
        std::memcpy(&ctx->header[HDR_NAME], m.name.data(), m.name.size());
        ctx->headerCrc = 0x1234;
    }

    // Open, write the bytes through the handle, close with a right or a wrong CRC. Returns the
    // open decision; closeResult gets CloseMemberOutput's result when it ran.
    OutputDecision Extract(const Member& m, const std::string& data, bool goodCrc = true,
                           u16* closeResult = nullptr) {
        SetMember(m);
        OutputDecision decision = OpenMemberOutput();
        // A skipped or stopped member has no open file, and neither has a directory member, so
        // there is nothing to write or close. closeResult is left untouched in these cases.
        if (decision != OUTPUT_EXTRACT || m.method == 'd') {
            return decision;
        }
        EXPECT_NE(ctx->outFile, NO_FILE);
        u16 done = 0;
        // The bytes go straight to the handle, without the decoder. The length is cut to 16 bits,
        // so test data must stay below 65536 bytes.
        EXPECT_EQ(DosWrite(ctx->outFile, data.data(), static_cast<u16>(data.size()), &done), 0);
        EXPECT_EQ(done, data.size());
        // No decoder has computed a CRC here, so the test sets the one CloseMemberOutput compares.
        // Flipping the lowest bit, 0x1234 to 0x1235, is sure to give a mismatch.
        ctx->crc = goodCrc ? ctx->headerCrc : static_cast<u16>(ctx->headerCrc ^ 1);
        u16 closed = CloseMemberOutput();
        EXPECT_EQ(ctx->outFile, NO_FILE);
        if (closeResult != nullptr) {
            *closeResult = closed;
        }
        return decision;
    }

    // An existing file made through the machine, with its DOS stamp and attributes.
    void MakeExisting(const std::string& dosPath, const std::string& bytes, u16 date, u16 time,
                      u16 attributes = ATTR_ARCHIVE) {
        // The stamp is set after the write, which could otherwise change it, and the attributes
        // come last, so that a read-only file can still be filled first. A failed ASSERT leaves
        // only this helper; the calling test goes on.
        i16 handle = NO_FILE;
        ASSERT_EQ(DosCreate(dosPath.c_str(), ATTR_ARCHIVE, &handle), 0) << dosPath;
        u16 done = 0;
        ASSERT_EQ(DosWrite(handle, bytes.data(), static_cast<u16>(bytes.size()), &done), 0);
        ASSERT_EQ(DosSetFileTime(handle, date, time), 0);
        ASSERT_EQ(DosClose(handle), 0);
        ASSERT_EQ(DosSetAttributes(dosPath.c_str(), attributes), 0);
    }

    u16 Attributes(const std::string& dosPath) {
        // Starts at a value no test expects, so a failed query cannot pass for a file without
        // attributes.
        u16 attributes = 0xFFFF;
        EXPECT_EQ(DosGetAttributes(dosPath.c_str(), &attributes), 0) << dosPath;
        return attributes;
    }

    std::string OutFile(const std::string& name = "A.TXT") const {
        return ReadFile(DriveD() / "OUT" / name);
    }

    // The texts of the boxes shown so far.
    std::vector<std::string> Boxes() const {
        // Each entry is the whole transcript line, not only the text, so a test can look for style
        // and caption too. Backslashes appear doubled in it, as JSON escapes them.
        std::vector<std::string> boxes;
        for (const std::string& line : Transcript()) {
            if (line.find("\"event\":\"box\"") != std::string::npos) {
                boxes.push_back(line);
            }
        }
        return boxes;
    }
};

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(MemberOutputTest, NewFileGetsDataStampAndAttributes) {
    Member m;
    // Decoded as above, 0x5A4F is year 45, month 2, day 15, and 0x7A2F is hour 15, minute 17 and
    // 15 double seconds. The stamp differs from the default one, so a fixed or leftover value
    // would show.
    m.date = 0x5A4F; // 2025-02-15
    m.time = 0x7A2F; // 15:17:30
    u16 closed = 0;
    EXPECT_EQ(Extract(m, "fresh bytes", true, &closed), OUTPUT_EXTRACT);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(OutFile(), "fresh bytes");
    EXPECT_STREQ(ctx->outPath, "D:/OUT/A.TXT");
    EXPECT_TRUE(Boxes().empty());

    i16 handle = NO_FILE;
    ASSERT_EQ(DosOpen("D:\\OUT\\A.TXT", DOS_READ_DENY_WRITE, &handle), 0);
    u16 date = 0;
    u16 time = 0;
    ASSERT_EQ(DosGetFileTime(handle, &date, &time), 0);
    DosClose(handle);
    EXPECT_EQ(date, m.date);
    EXPECT_EQ(time, m.time);

    // The host file carries the same local time.
    struct stat info {};
    ASSERT_EQ(stat((DriveD() / "OUT" / "A.TXT").c_str(), &info), 0);
    // tm counts years from 1900 and months from 0, so February is 1. tm_isdst of -1 lets mktime
    // work out daylight saving for that date. The even 30 seconds survive the 2-second DOS step
    // unchanged.
    std::tm local{};
    local.tm_year = 2025 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 15;
    local.tm_hour = 15;
    local.tm_min = 17;
    local.tm_sec = 30;
    local.tm_isdst = -1;
    EXPECT_EQ(info.st_mtime, std::mktime(&local));
    EXPECT_EQ(Attributes("D:\\OUT\\A.TXT"), ATTR_ARCHIVE);
}

TEST_F(MemberOutputTest, ReadOnlyMemberIsWrittenInFullAndKeepsItsAttributeUnlessAttrModeIsSet) {
    for (u8 attrMode : {0, 1}) {
        SCOPED_TRACE(attrMode);
        ctx->config.attrMode = attrMode;
        Member m;
        // Each mode gets its own file, because the read-only RO0.TXT would otherwise stand in the
        // way of the second run.
        m.name = attrMode == 0 ? "RO0.TXT" : "RO1.TXT";
        m.attribute = ATTR_ARCHIVE | ATTR_READ_ONLY;
        u16 closed = 0;
        EXPECT_EQ(Extract(m, "all of it", true, &closed), OUTPUT_EXTRACT);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(OutFile(m.name), "all of it");
        // 0x21 is the archive bit 0x20 with the read-only bit 0x01. With attrMode set the file
        // ends with no attributes at all, so the archive bit is gone as well.
        EXPECT_EQ(Attributes("D:\\OUT\\" + m.name), attrMode == 0 ? 0x21 : 0);
    }
}

TEST_F(MemberOutputTest, OverwriteQuestionAnswers) {
    struct Case {
        const char* answer;
        OutputDecision decision;
        u16 failed;
        const char* content;
    } cases[] = {
        {"yes", OUTPUT_EXTRACT, 0, "new"},
        {"no", OUTPUT_SKIP, 0, "old"},
        {"cancel", OUTPUT_STOP, 1, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        UseScript(std::string("answer ") + c.answer + "\n");
        ctx->failed = 0;
        // Written anew for each row, since the yes row leaves "new" behind and the later rows must
        // find "old".
        MakeExisting("D:\\OUT\\A.TXT", "old", MEMBER_DATE, MEMBER_TIME);
        EXPECT_EQ(Extract(Member{}, "new"), c.decision);
        EXPECT_EQ(ctx->failed, c.failed);
        EXPECT_EQ(OutFile(), c.content);
        // For no and cancel this checks OpenMemberOutput itself, because Extract returns before it
        // reaches its own check of the handle.
        EXPECT_EQ(ctx->outFile, NO_FILE);
        std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Contains(boxes[0], "\"text\":\"'D:/OUT/A.TXT' Overwritting OK?\"")) << boxes[0];
        EXPECT_TRUE(Contains(boxes[0], "\"style\":35")) << boxes[0];
        EXPECT_TRUE(Contains(boxes[0], std::string("\"caption\":\"") + CAPTION + "\"")) << boxes[0];
    }
}

// keepNewer is asked first: an existing file with an equal or later stamp is skipped without a
// box, even when overwriteAll is set. An older one goes on to overwriteAll, which replaces it
// silently, and only without that is the question shown. The row a day later at 0x0800, 01:00,
// shows that the date outranks the time: comparing times alone would call it older.
TEST_F(MemberOutputTest, KeepNewerDecidesBeforeOverwriteAll) {
    // Existing stamps around the member's 2025-01-01 12:00:02.
    struct Case {
        const char* what;
        u16 keep;
        u16 all;
        u16 date;
        u16 time;
        bool asks; // a question is shown (answered yes)
        bool replaced;
    } cases[] = {
        {"equal, keepNewer", 1, 0, MEMBER_DATE, MEMBER_TIME, false, false},
        {"2 s older, keepNewer", 1, 0, MEMBER_DATE, MEMBER_TIME - 1, true, true},
        {"2 s older, both", 1, 1, MEMBER_DATE, MEMBER_TIME - 1, false, true},
        {"a day later at an earlier hour, keepNewer", 1, 0, MEMBER_DATE + 1, 0x0800, false, false},
        {"newer, both", 1, 1, MEMBER_DATE, MEMBER_TIME + 1, false, false},
        {"newer, overwriteAll", 0, 1, MEMBER_DATE, MEMBER_TIME + 1, false, true},
        {"equal, neither", 0, 0, MEMBER_DATE, MEMBER_TIME, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The answer is yes in every row, so a question shown where none belongs would also
        // replace the file and fail the content check.
        UseScript("answer yes\n");
        keepNewer = c.keep;
        overwriteAll = c.all;
        MakeExisting("D:\\OUT\\A.TXT", "old", c.date, c.time);
        OutputDecision decision = Extract(Member{}, "new");
        EXPECT_EQ(decision, c.replaced ? OUTPUT_EXTRACT : OUTPUT_SKIP);
        EXPECT_EQ(OutFile(), c.replaced ? "new" : "old");
        EXPECT_EQ(Boxes().size(), c.asks ? 1u : 0u);
        // The question is formed even when no box follows.
        EXPECT_STREQ(ctx->msgBuf, "'D:/OUT/A.TXT' Overwritting OK?");
    }
}

TEST_F(MemberOutputTest, UnreadableStampCountsAsLaterThanEveryMember) {
    keepNewer = 1;
    // A directory stands where the file should go, so no stamp can be read from it. With keepNewer
    // that ends in a skip; without it the same obstacle ends in OUTPUT_STOP, as
    // DirectoryInThePlaceOfAFileIsNeverChanged shows.
    fs::create_directories(DriveD() / "OUT" / "A.TXT");
    EXPECT_EQ(Extract(Member{}, "new"), OUTPUT_SKIP);
    EXPECT_TRUE(fs::is_directory(DriveD() / "OUT" / "A.TXT"));

    if (geteuid() == 0) {
        return; // root reads every file; the directory case above stands for the rest
    }
    WriteFile(DriveD() / "OUT" / "B.TXT", "old");
    fs::permissions(DriveD() / "OUT" / "B.TXT", fs::perms::none);
    Member m;
    m.name = "B.TXT";
    EXPECT_EQ(Extract(m, "new"), OUTPUT_SKIP);
    EXPECT_TRUE(Boxes().empty());
    // The permissions must come back before OutFile can read the content.
    fs::permissions(DriveD() / "OUT" / "B.TXT", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(OutFile("B.TXT"), "old");
}

TEST_F(MemberOutputTest, ReadOnlyExistingFileIsReplacedOnlyWithAttrMode) {
    struct Case {
        u8 attrMode;
        OutputDecision decision;
        const char* content;
    } cases[] = {{0, OUTPUT_STOP, "old"}, {1, OUTPUT_EXTRACT, "new"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attrMode);
        UseScript("answer yes\n");
        ctx->failed = 0;
        ctx->config.attrMode = c.attrMode;
        MakeExisting("D:\\OUT\\A.TXT", "old", MEMBER_DATE, MEMBER_TIME,
                     ATTR_ARCHIVE | ATTR_READ_ONLY);
        EXPECT_EQ(Extract(Member{}, "new"), c.decision);
        EXPECT_EQ(OutFile(), c.content);
        std::vector<std::string> boxes = Boxes();
        if (c.decision == OUTPUT_STOP) {
            EXPECT_EQ(ctx->failed, 1);
            // The first box is the overwrite question and the second the error: a yes is accepted
            // before the read-only file refuses to be opened.
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_TRUE(Contains(boxes[1], "'D:\\\\PROGRAM.EXE' Open Error    \"")) << boxes[1];
            EXPECT_EQ(Attributes("D:\\OUT\\A.TXT"), ATTR_ARCHIVE | ATTR_READ_ONLY);
        } else {
            EXPECT_EQ(ctx->failed, 0);
            EXPECT_EQ(boxes.size(), 1u);
            // The new file carries no attributes either, although the member has the archive bit,
            // because attrMode is set.
            EXPECT_EQ(Attributes("D:\\OUT\\A.TXT"), 0);
        }
        // After the first row the file is still read-only, and MakeExisting could not replace it
        // for the second.
        DosSetAttributes("D:\\OUT\\A.TXT", 0);
    }
}

TEST_F(MemberOutputTest, DirectoryInThePlaceOfAFileIsNeverChanged) {
    UseScript("answer yes\n");
    // attrMode is the setting under which a read-only file has its attributes cleared to make way,
    // so it is the one that could touch the directory. INSIDE shows that the contents stay too.
    ctx->config.attrMode = 1;
    fs::create_directories(DriveD() / "OUT" / "A.TXT" / "INSIDE");
    u16 before = Attributes("D:\\OUT\\A.TXT");
    EXPECT_EQ(Extract(Member{}, "new"), OUTPUT_STOP);
    EXPECT_EQ(ctx->failed, 1);
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(Contains(boxes[1], "Open Error    ")) << boxes[1];
    EXPECT_EQ(Attributes("D:\\OUT\\A.TXT"), before);
    EXPECT_TRUE(fs::is_directory(DriveD() / "OUT" / "A.TXT" / "INSIDE"));
}

// The broken file goes and the file it was to replace takes its name back, whole.
TEST_F(MemberOutputTest, WrongCrcKeepsTheFileItWouldHaveReplaced) {
    for (u8 attribute : {u8{ATTR_ARCHIVE}, u8{ATTR_ARCHIVE | ATTR_READ_ONLY}}) {
        SCOPED_TRACE(int(attribute));
        UseScript("answer yes\n");
        ctx->failed = 0;
        MakeExisting("D:\\OUT\\A.TXT", "old", MEMBER_DATE, MEMBER_TIME);
        Member m;
        m.attribute = attribute;
        u16 closed = 1;
        EXPECT_EQ(Extract(m, "broken", false, &closed), OUTPUT_EXTRACT);
        EXPECT_EQ(closed, 0);
        EXPECT_EQ(ctx->failed, 1);
        EXPECT_EQ(ReadFile(DriveD() / "OUT" / "A.TXT"), "old");
        std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_TRUE(Contains(boxes[1], "\"text\":\"'D:/OUT/A.TXT' CRC Error \"")) << boxes[1];
    }
}

TEST_F(MemberOutputTest, DirectoryMembersMakeDirectoriesOnly) {
    struct Case {
        const char* name;
        const char* made;    // host directory that must exist afterwards
        const char* notMade; // one that must not
    } cases[] = {
        {"DIR\\SUB\\", "OUT/DIR/SUB", nullptr},
        {"TOP\\LEAF", "OUT/TOP", "OUT/TOP/LEAF"},
        {"DIR\\SUB\\", "OUT/DIR/SUB", nullptr}, // already there: nothing asked, nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Member m;
        m.name = c.name;
        m.method = 'd';
        EXPECT_EQ(Extract(m, ""), OUTPUT_EXTRACT);
        EXPECT_EQ(ctx->outFile, NO_FILE);
        EXPECT_TRUE(fs::is_directory(DriveD() / c.made));
        if (c.notMade != nullptr) {
            EXPECT_FALSE(fs::exists(DriveD() / c.notMade));
        }
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(ctx->failed, 0);
}

TEST_F(MemberOutputTest, PathsTooLongAreRefusedAsFilesThatCannotBeCreated) {
    // Seven 8-byte components fill the 65 bytes of the destination.
    std::string dest = "D:";
    // 2 bytes for the drive and 7 times 9 for a separator with its component make 65.
    for (int i = 0; i < 7; ++i) {
        dest += "\\DDDDDDDD";
    }
    ASSERT_EQ(dest.size(), 65u);
    // Seven more in the name: the last separator then stands at byte 130 of the output path.
    std::string eightByteComponents;
    // These are 63 bytes. Behind the 65 of the destination and a separator they end at byte 129,
    // and X with its separator brings the prefix to 130, beyond 127. The whole name is 66 bytes,
    // so it still fits the 67 of the expansion buffer and fails on the prefix alone; the 68 bytes
    // of the second row fail on the expansion.
    for (int i = 0; i < 7; ++i) {
        eightByteComponents += "NNNNNNNN\\";
    }
    struct Case {
        const char* what;
        std::string name;
    } cases[] = {
        {"a directory prefix beyond 127 bytes", eightByteComponents + "X\\A"},
        {"a name beyond the expansion buffer", std::string(68, 'N')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No answer is scripted, as no question may come: the path is refused before an existing
        // file matters, and the single box is the error.
        UseScript("");
        ctx->failed = 0;
        lstrcpy(ctx->destDir, dest.c_str());
        Member m;
        m.name = c.name;
        EXPECT_EQ(Extract(m, "data"), OUTPUT_STOP);
        EXPECT_EQ(ctx->failed, 1);
        EXPECT_EQ(ctx->outFile, NO_FILE);
        std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(Contains(boxes[0], "'D:\\\\PROGRAM.EXE' Open Error    \"")) << boxes[0];
    }
}

} // namespace
