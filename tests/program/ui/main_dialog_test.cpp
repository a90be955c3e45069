// SfxDialog with the real extract pass, driven by scripts through the script display.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/context.h"
#include "support/recording_display.h"
#include "support/sfx_fixture.h"
#include "ui/main_dialog.h"
#include "user/display.h"
#include "user/window_system.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Runs the dialog from opening to end and checks its texts, its result and the files on D:. Most
// tests pass RunDialog a script and read the transcript back through Events and Texts; those that
// need finer control queue inputs on a recording display and call DialogBox themselves. A run has
// three outcomes here: 1 after a pass, 0 when closed without one, and the end of the whole process
// when cancelled inside one. Prepare comes first each time, and autoStart is set after it.
ImageSpec TwoFiles() {
    ImageSpec layout;
    layout.caption = "Demo Setup";
    layout.defaultDir = "D:\\OUT";
    layout.members = {StoredMember("A.TXT", "alpha"), StoredMember("B.TXT", "bravo")};
    return layout;
}

using SfxDialogTest = SfxTest;

TEST_F(SfxDialogTest, AWholeRunExtractsAndEndsWithOne) {
    Prepare(TwoFiles());
    // An empty script is enough for a full run: the dialog is still confirmed and the pass carried
    // out.
    EXPECT_EQ(RunDialog(""), 1);
    EXPECT_EQ(ReadFile(DriveD() / "OUT" / "A.TXT"), "alpha");
    EXPECT_EQ(ReadFile(DriveD() / "OUT" / "B.TXT"), "bravo");

    std::vector<std::string> dialogs = Events("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string& shown = dialogs[0];
    EXPECT_EQ(Field(shown, "caption"), "Demo Setup");
    // Centred: 195 x 73 dialog units are 390 x 146 pixels, plus frame and caption.
    int width = std::stoi(Field(shown, "width"));
    int height = std::stoi(Field(shown, "height"));
    EXPECT_EQ(width, 390 + 2 * host::DIALOG_FRAME_X);
    EXPECT_EQ(height, 146 + 2 * host::DIALOG_FRAME_Y + host::CAPTION_HEIGHT);
    // The outer rectangle, frame and caption included, is what gets centred on the 640 x 480
    // screen.
    EXPECT_EQ(std::stoi(Field(shown, "x")), (640 - width) / 2);
    EXPECT_EQ(std::stoi(Field(shown, "y")), (480 - height) / 2);
    // The search runs over the raw JSON line, where a backslash appears doubled.
    EXPECT_NE(shown.find(R"("100":"D:\\OUT")"), std::string::npos) << shown;
    // The label's bytes 0x1E and 0x1F show up as JSON escapes. This is the template's own text,
    // used because TwoFiles sets no dirLabel.
    EXPECT_NE(shown.find(R"("103":"解凍先ﾃﾞｨﾚｸﾄﾘ(\u001eD\u001fﾃ):")"), std::string::npos) << shown;
    EXPECT_NE(shown.find(R"("104":"  &Browse... ")"), std::string::npos) << shown;
    EXPECT_NE(shown.find(R"("1":"OK","2":"Close")"), std::string::npos) << shown;
    EXPECT_NE(shown.find(R"("focus":100)"), std::string::npos) << shown;

    std::vector<std::string> names = Texts(101);
    ASSERT_EQ(names.size(), 2u);
    // Only the last five characters are compared, which is the length of "A.TXT"; the directory in
    // front is left open.
    EXPECT_EQ(names[0].substr(names[0].size() - 5), "A.TXT") << names[0];
    EXPECT_EQ(names[1].substr(names[1].size() - 5), "B.TXT") << names[1];
    std::vector<std::string> percent = Texts(102);
    // Both members are tiny, so each goes from 0% to 100% with no step between.
    EXPECT_EQ(percent,
              (std::vector<std::string>{"Extract0%", "Extract100%", "Extract0%", "Extract100%"}));
    EXPECT_EQ(Events("end"),
              std::vector<std::string>{R"({"event":"end","template":"SfxDialog","result":1})"});
    EXPECT_TRUE(Events("box").empty());
}

TEST_F(SfxDialogTest, TheConfiguredLabelReplacesTheTemplateText) {
    ImageSpec layout = TwoFiles();
    layout.dirLabel = "&Install to:";
    Prepare(layout);
    // Closing at once is enough, since the label is already in place when the dialog is shown.
    EXPECT_EQ(RunDialog("close"), 0);
    EXPECT_NE(Events("dialog")[0].find(R"("103":"&Install to:")"), std::string::npos);
}

TEST_F(SfxDialogTest, ClosingBeforeExtractingEndsWithZero) {
    // The last script reaches the Close button by keyboard: three Tabs from the edit box, then
    // Space to press it.
    for (const char* script :
         {"close", "click 2", "key Escape", "key Tab\nkey Tab\nkey Tab\nkey Space"}) {
        SCOPED_TRACE(script);
        Prepare(TwoFiles());
        EXPECT_EQ(RunDialog(script), 0);
        // The destination directory must not be created before a pass starts.
        EXPECT_FALSE(fs::exists(DriveD() / "OUT"));
    }
}

TEST_F(SfxDialogTest, AutoStartRunsAfterSevenHundredMilliseconds) {
    ImageSpec layout = TwoFiles();
    layout.members[1] = StoredMember("EMPTY.TXT", "");
    Prepare(layout);
    autoStart = 1;
    // An empty member has no progress report, so nothing looks at the Close any more.
    EXPECT_EQ(RunDialog("wait-for 101 D:/OUT/EMPTY.TXT\nclick 2"), 1)
        << "a Close after the last report is never seen";
    // The clock stands at exactly 700, so the timer was the only thing waited for.
    EXPECT_EQ(host::CurrentDisplay().Now(), 700u);
    EXPECT_TRUE(fs::exists(DriveD() / "OUT" / "EMPTY.TXT"));
}

// OK before the auto-start timer fires, and the timer's time comes while the pass pumps messages:
// the timer was killed when extraction started, and an OK that arrives meanwhile starts nothing
// (a second pass inside the first would ask to overwrite the files just written).
TEST_F(SfxDialogTest, AnEarlyOkLeavesNoTimerToStartASecondPass) {
    // BIG.BIN is large enough for progress reports in mid-pass, and each report pumps messages.
    // C.TXT behind it shows that the pass then went on to its end.
    ImageSpec layout = TwoFiles();
    layout.members = {StoredMember("A.TXT", "alpha"),
                      StoredMember("BIG.BIN", std::string(200 * 1024, 'z')),
                      StoredMember("C.TXT", "charlie")};
    struct Case {
        const char* what;
        bool okAgain;
    } cases[] = {{"the timer comes due", false}, {"OK pressed again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files left by the previous case would bring up an overwrite question and spoil the check
        // for boxes.
        fs::remove_all(DriveD() / "OUT");
        Prepare(layout);
        autoStart = 1;
        RecordingDisplay& display = InstallRecordingDisplay();
        display.inputs.push_back(Key(VK_RETURN));
        // Taken by the first progress report's pump: the clock passes the timer's 700 ms.
        display.inputs.push_back([&display] {
            display.now = 1000;
            // An empty text input changes nothing in the dialog; the step is there only to move
            // the clock.
            return Text("")();
        });
        if (c.okAgain) {
            display.inputs.push_back(Click(IDOK));
        }
        EXPECT_EQ(DialogBox(hInstance, "SfxDialog", 0, SfxDlgProc), 1);
        EXPECT_TRUE(display.boxes.empty()) << "no overwrite question of a second pass";
        // Each member puts its name into control 101 once, so three members give three lines; a
        // second pass would add more.
        EXPECT_EQ(
            std::count_if(display.log.begin(), display.log.end(),
                          [](const std::string& line) { return line.starts_with("text 101 "); }),
            3)
            << "each member shown once";
        EXPECT_EQ(ReadFile(DriveD() / "OUT" / "C.TXT"), "charlie");
    }
}

TEST_F(SfxDialogTest, ADestinationWithABlankIsRefusedOnceAndTheDialogWaits) {
    for (u16 mode : {0, 1}) {
        SCOPED_TRACE(mode == 1 ? "auto-start" : "OK pressed");
        ImageSpec layout = TwoFiles();
        layout.defaultDir = "D:\\MY DIR";
        Prepare(layout);
        autoStart = mode;
        // The 5000 ms wait covers the 700 ms timer about seven times over, so a timer still
        // running after the refusal would show up as further boxes.
        EXPECT_EQ(RunDialog(mode == 1 ? "wait 5000\nclose" : "key Enter\nwait 5000\nclose"), 0);
        std::vector<std::string> boxes = Events("box");
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(
            boxes[0],
            R"({"event":"box","owner":"SfxDialog","style":48,"caption":"Demo Setup","text":"Invalid Directory Name     ","answer":"ok"})");
        EXPECT_FALSE(fs::exists(DriveD() / "MY DIR"));
    }
}

// One typed destination and its outcome. An empty extractedTo skips the check on disk, while "."
// stands for the root of D:.
struct TypingCase {
    const char* name;
    std::string script;
    std::string shown;    // the edit box's last text
    fs::path extractedTo; // relative to D:
};

TEST_F(SfxDialogTest, TypedDestinationsAreUpperCaseLimitedAndMayBeEmpty) {
    // With "d:\" in front, 73 characters are typed. The box keeps 65 of them, the three of the
    // prefix and 62 letters.
    const std::string seventy(70, 'x');
    const std::vector<TypingCase> cases = {
        {"upper case", "type d:\\new\\sub\nkey Enter", "D:\\NEW\\SUB", "NEW/SUB"},
        {"sixty-five characters at most", "type d:\\" + seventy + "\nkey Enter",
         "D:\\" + std::string(62, 'X'), ""},
        {"an empty box is accepted", "key Delete\nkey Enter", "", "."},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(TwoFiles());
        EXPECT_EQ(RunDialog(c.script), 1);
        std::vector<std::string> typed = Texts(100);
        ASSERT_FALSE(typed.empty());
        // The box reports a text for each change, so only the last one is the destination used.
        EXPECT_EQ(typed.back(), c.shown);
        if (!c.extractedTo.empty()) {
            EXPECT_EQ(ReadFile(DriveD() / c.extractedTo / "A.TXT"), "alpha");
        }
    }
}

TEST_F(SfxDialogTest, CloseDuringALargeMemberEndsTheRunAndDeletesThePartialFile) {
    ImageSpec layout = TwoFiles();
    layout.members = {StoredMember("A.TXT", "alpha"),
                      StoredMember("BIG.BIN", std::string(200 * 1024, 'z')),
                      StoredMember("C.TXT", "charlie")};
    // 16% is 32 KiB of the 200 KiB, a point where BIG.BIN is partly written and C.TXT not yet
    // begun.
    for (const char* script : {"key Enter\nwait-for 102 Extract16%\nclick 2",
                               "click 1\nwait-for 102 Extract16%\nclick 2\nclick 2",
                               "key Enter\nwait-for 102 Extract16%\nkey Escape",
                               "key Enter\nwait-for 102 Extract16%\nclose"}) {
        SCOPED_TRACE(script);
        // Each run leaves A.TXT behind, and the next would otherwise ask whether to overwrite it.
        fs::remove_all(DriveD() / "OUT");
        Prepare(layout);
        // Cancelling ends the process itself, so the run happens in a child process. What it did
        // is then read from the disk and the transcript.
        EXPECT_EXIT(RunDialog(script), ::testing::ExitedWithCode(1), "");
        EXPECT_EQ(ReadFile(DriveD() / "OUT" / "A.TXT"), "alpha") << "earlier files stay";
        EXPECT_FALSE(fs::exists(DriveD() / "OUT" / "BIG.BIN")) << "the partial file is gone";
        EXPECT_FALSE(fs::exists(DriveD() / "OUT" / "C.TXT"));
        std::vector<std::string> lines = Transcript();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), R"({"event":"exit","code":1})");
        // The dialog never returns a result on this path; the exit event takes the place of the
        // end event.
        EXPECT_TRUE(Events("end").empty());
        EXPECT_TRUE(Events("box").empty()) << "a cancel shows nothing";
    }
}

TEST_F(SfxDialogTest, TheCommandRunsOnlyAfterACleanPass) {
    ImageSpec layout = TwoFiles();
    // The command is split at the blank into file and parameters. No member is called SETUP.EXE,
    // so the start fails, but the event still proves the attempt.
    layout.runCommand = "SETUP.EXE /s";
    Prepare(layout);
    EXPECT_EQ(RunDialog(""), 1);
    std::vector<std::string> runs = Events("run");
    ASSERT_EQ(runs.size(), 1u);
    // The x delimiters are needed because the text contains a parenthesis followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(
        runs[0],
        R"x({"event":"run","file":"SETUP.EXE","params":"/s","dir":"D:\\OUT","started":false,)x"
        R"x("cause":"no such file (the archive did not put it there)"})x");

    layout.members[1].crc = 0x1234; // a CRC error fails the pass
    fs::remove_all(DriveD() / "OUT");
    Prepare(layout);
    EXPECT_EQ(RunDialog(""), 1) << "the dialog ends with 1 after a failed pass all the same";
    EXPECT_EQ(Events("box").size(), 1u);
    // Prepare begins a new transcript, so the run event of the first pass is not counted here.
    EXPECT_TRUE(Events("run").empty());
}

TEST_F(SfxDialogTest, MinimisedTheDialogDrawsItsIcon) {
    Prepare(TwoFiles());
    RecordingDisplay& display = InstallRecordingDisplay();
    display.inputs = {SysCommand(SC_MINIMIZE), SysCommand(SC_CLOSE)};
    EXPECT_EQ(DialogBox(hInstance, "SfxDialog", 0, SfxDlgProc), 0);
    ASSERT_NE(hIcon, 0);
    // The icon is drawn at the window's origin, with the mapping mode still MM_TEXT.
    EXPECT_NE(
        std::find(display.log.begin(), display.log.end(),
                  "icon " + std::to_string(hIcon) + " at 0,0 mode " + std::to_string(MM_TEXT)),
        display.log.end());
    // hIcon keeps its old value after the release, so a second DestroyIcon on it has to fail.
    EXPECT_FALSE(DestroyIcon(hIcon)) << "WM_CLOSE released the icon already";
}

} // namespace
} // namespace testing_support
