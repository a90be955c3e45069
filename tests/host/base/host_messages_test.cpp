// The host's messages as the displays and the launcher take them: notes as transcript events
// and lines, causes kept for after the run, the summary of the folders written.
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "base/written_files.h"
#include "support/machine_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostNotes : public testing_support::MachineTest {
  protected:
    // Picks lines by a plain substring and returns them as raw JSON, unparsed and in transcript
    // order, so the checks on them have to match escaped text.
    std::vector<std::string> Notes() const {
        std::vector<std::string> notes;
        for (const std::string& line : Transcript()) {
            if (line.find("\"event\":\"note\"") != std::string::npos) {
                notes.push_back(line);
            }
        }
        return notes;
    }
};

// Each note becomes one `note` event, once however often it is taken, and a line on standard
// error: at once, or after the run when a display owns the terminal.
TEST_F(HostNotes, NotesGoToTheTranscriptAndStandardErrorOnce) {
    // The same device is noted twice in a row, yet the expected text holds its line once; the
    // refused name follows it in call order.
    testing::internal::CaptureStderr();
    host::NoteDevice("D:\\OUT\\CON");
    host::NoteDevice("D:\\OUT\\CON");
    host::NoteRefusedName("D:\\1:C.TXT", "invalid drive");
    std::string live = testing::internal::GetCapturedStderr();
    EXPECT_EQ(live, "quorvane: note: D:\\OUT\\CON is a device: nothing was written to a file\n"
                    "quorvane: note: refused the name D:\\1:C.TXT: invalid drive\n");

    // From here messages are held back until they are asked for. The switch belongs to no object
    // of this test, so it is turned off again below, before the checks.
    host::SetMessagesDeferred(true);
    testing::internal::CaptureStderr();
    host::NoteAlias("D:\\OUT", "Read Me.txt", "README~1.TXT");
    host::KeepBoxCause("'D:\\OUT\\A.TXT' Open Error", "cannot create D:\\OUT\\A.TXT: why");
    // This capture has to end before the next begins, because GoogleTest allows one stderr
    // capturer at a time. Two captures separate what came out at once (nothing) from what the
    // deferred print gives.
    std::string meanwhile = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    host::PrintDeferredMessages();
    host::PrintDeferredMessages(); // printed once
    std::string after = testing::internal::GetCapturedStderr();
    host::SetMessagesDeferred(false);
    EXPECT_EQ(meanwhile, "");
    EXPECT_EQ(after, "quorvane: note: new name 'Read Me.txt' in D:\\OUT is README~1.TXT on the DOS "
                     "side\n"
                     "quorvane: 'D:\\OUT\\A.TXT' Open Error; cause: cannot create "
                     "D:\\OUT\\A.TXT: why\n");

    std::vector<std::string> notes = Notes();
    // Fatal, since the lines after it index the vector. Four notes were taken and three events
    // remain: the repeated device counts once, and the kept box cause is no note event.
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_NE(notes[0].find("\"kind\":\"device\""), std::string::npos) << notes[0];
    // The transcript escapes each backslash of the DOS path as two, and the C++ literal doubles
    // those again, hence four here for one.
    EXPECT_NE(notes[0].find("\"text\":\"D:\\\\OUT\\\\CON is a device"), std::string::npos);
    EXPECT_NE(notes[1].find("\"kind\":\"refused\""), std::string::npos) << notes[1];
    EXPECT_NE(notes[2].find("\"kind\":\"alias\""), std::string::npos) << notes[2];
}

// A cause belongs to the box right after the failed call, once; a later call takes it away.
TEST_F(HostNotes, ACauseBelongsToTheLatestCallAndOneBox) {
    host::BeginDosCall();
    host::DosFailure failure;
    failure.function = "open";
    failure.dosPath = "D:\\A.TXT";
    failure.reason = "no such file";
    host::NoteDosFailure(failure);
    // The text is put together from the three fields: "cannot ", the function, the DOS path, then
    // a colon and the reason. Taking it also uses it up, as the next line checks.
    EXPECT_EQ(host::TakeCauseForBox(), "cannot open D:\\A.TXT: no such file");
    EXPECT_EQ(host::TakeCauseForBox(), std::nullopt) << "a second box takes it again";

    host::BeginDosCall();
    host::NoteDosFailure(failure);
    host::BeginDosCall(); // a call that went well
    EXPECT_EQ(host::TakeCauseForBox(), std::nullopt);
    // The last failure outlives both a cause being taken and the start of a new call. Fatal on
    // null, because the next line dereferences the pointer.
    ASSERT_NE(host::LastDosFailure(), nullptr) << "batch mode still sees the last one";
    EXPECT_EQ(host::LastDosFailure()->Text(), "cannot open D:\\A.TXT: no such file");
}

// In the expected lines R stands for the temporary folder, whose real path is known at run time
// and put in below.
TEST(HostPaths, SummaryNamesEachTreeWithItsCount) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    struct Case {
        const char* what;
        std::vector<std::string> files; // below root
        std::vector<std::string> expected;
        std::vector<std::string> forgotten = {}; // taken back after all were written
    } cases[] = {
        {"nothing", {}, {}},
        {"one file", {"OUT/A.TXT"}, {"wrote 1 file under R/OUT"}},
        {"a file written twice counts once",
         {"OUT/A.TXT", "OUT/A.TXT"},
         {"wrote 1 file under R/OUT"}},
        {"a tree counts once, under its top",
         {"OUT/A.TXT", "OUT/SUB/B.TXT", "OUT/SUB/DEEP/C.TXT"},
         {"wrote 3 files under R/OUT"}},
        {"a sibling that sorts between a folder and its subfolder",
         {"OUT/A.TXT", "OUT-2/B.TXT", "OUT/SUB/C.TXT"},
         {"wrote 2 files under R/OUT", "wrote 1 file under R/OUT-2"}},
        {"two trees",
         {"OUT/A.TXT", "WIN/SYS/B.DLL"},
         {"wrote 1 file under R/OUT", "wrote 1 file under R/WIN/SYS"}},
        {"many folders side by side merge into their common folder",
         {"X/1/A", "X/2/A", "X/3/A", "X/4/A", "X/5/A", "Y/A"},
         {"wrote 5 files under R/X", "wrote 1 file under R/Y"}},
        {"the files of one folder add up",
         {"OUT/A.TXT", "OUT/B.TXT", "OUT/C.TXT"},
         {"wrote 3 files under R/OUT"}},
        {"a file taken back counts no more, and a folder left with none is not named",
         {"OUT/A.TXT", "OUT/B.TXT", "WIN/C.DLL"},
         {"wrote 1 file under R/OUT"},
         {"OUT/B.TXT", "WIN/C.DLL"}},
    };
    for (const Case& c : cases) {
        // The counts outlive a row, so without this reset the files of one row would add to the
        // summary of the next.
        host::ResetHostMessages();
        for (const std::string& file : c.files) {
            // The test creates none of these files; it hands over a DOS name and a host path. The
            // host path supplies the folder named in the summary.
            host::CountWrittenFile("D:\\" + file, root + "/" + file);
        }
        for (const std::string& file : c.forgotten) {
            // Takes the DOS name alone, spelled just as it was when counted.
            host::ForgetWrittenFile("D:\\" + file);
        }
        std::vector<std::string> expected;
        for (std::string line : c.expected) {
            // Replaces the single character R and keeps the slash, so "under R/OUT" becomes the
            // root followed by "/OUT". An expected line without "R/" would make replace throw
            // out_of_range.
            line.replace(line.find("R/"), 1, root);
            expected.push_back(line);
        }
        EXPECT_EQ(host::WrittenFilesSummary(), expected) << c.what;
    }
    host::CountWrittenFile("D:\\OUT\\A.TXT", root + "/OUT/A.TXT");
    host::ForgetWrittenFile("D:\\OUT\\A.TXT");
    host::ResetHostMessages();
    EXPECT_TRUE(host::WrittenFilesSummary().empty());
}

// HOME and the current folder belong to the whole process, so both are saved first and put back at
// the end. The checks between are non-fatal, so a wrong row cannot skip the restoring.
TEST(HostPaths, RelativeToTheCurrentFolderOrHome) {
    testing_support::TempDir dir;
    const std::string root = fs::canonical(dir.path()).string();
    fs::create_directories(root + "/home/work");
    const char* savedHome = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. The pointer itself is
    // later used only to tell an unset HOME from an empty one.
    std::string homeBefore = savedHome != nullptr ? savedHome : "";
    fs::path cwdBefore = fs::current_path();
    setenv("HOME", (root + "/home").c_str(), 1);
    struct Case {
        std::string cwd;
        std::string path;
        std::string expected;
    } cases[] = {
        {root + "/home/work", root + "/home/work/out/A.TXT", "out/A.TXT"},
        {root + "/home/work", root + "/home/work", "."},
        {root + "/home/work", root + "/home/.local/C", "~/.local/C"},
        {root + "/home", root + "/home/x", "~/x"}, // home itself: ~ wins the tie
        {root, root + "/home/x", "~/x"},           // the closer anchor
        {root, root + "/other", "other"},
        {root + "/home", "/etc/passwd", "/etc/passwd"},
    };
    for (const Case& c : cases) {
        fs::current_path(c.cwd);
        // With the current folder at root, root/home/x lies below both anchors; home is the
        // closer, giving "~/x" and not "home/x". From home/work, home/work/out/A.TXT is closer to
        // the current folder and becomes "out/A.TXT".
        EXPECT_EQ(host::HostPathForUser(c.path), c.expected) << c.cwd << " " << c.path;
    }
    // Leaves the temporary folder before its owner goes out of scope.
    fs::current_path(cwdBefore);
    if (savedHome != nullptr) {
        setenv("HOME", homeBefore.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

} // namespace
