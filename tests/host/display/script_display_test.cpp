// The script display against the window system: which action each kind of wait takes, what
// happens once the script has ended, errors that name their line, and the transcript.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/task_exit.h"
#include "display/script_display.h"
#include "display/transcript.h"
#include "kernel/machine.h"
#include "support/machine_fixture.h"
#include "support/test_dialog.h"
#include "user/module_resources.h"
#include "user/window_system.h"

namespace testing_support {
namespace {

class ScriptDisplayTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        RegisterModuleResources(TEST_INSTANCE, &TEST_RESOURCES);
        // The record outlives a single dialog, and its hooks often capture locals of a test body
        // by reference. A fresh record drops such hooks before they could run with dead
        // references.
        TestRecord() = TestDialogRecord();
    }

    // The script has to be in place before DialogBox, which returns only when the dialog has
    // ended. The result is the dialog's own: in these tests 1 after an accepted Enter and 2 after
    // Escape.
    int16_t Run(const std::string& script, const char* dialog = "Test") {
        UseScript(script);
        return DialogBox(TEST_INSTANCE, dialog, 0, TestDialogProc);
    }

    // Transcript lines of one event kind.
    std::vector<std::string> Events(const std::string& kind) const {
        std::vector<std::string> found;
        for (const std::string& line : Transcript()) {
            // rfind from position 0 is a prefix test, so the event has to be the first key of the
            // line. The closing quote in the prefix keeps a kind from matching a longer one that
            // begins alike.
            if (line.rfind("{\"event\":\"" + kind + "\"", 0) == 0) {
                found.push_back(line);
            }
        }
        return found;
    }
};

TEST_F(ScriptDisplayTest, ActionsDriveTheDialogAndTheTranscriptShowsIt) {
    // Tab and Shift+Tab cancel out, so the focus is back on the edit control when Enter ends the
    // dialog.
    EXPECT_EQ(Run("type c:\\out\nkey Tab\nkey Shift+Tab\nkey Enter"), 1);
    EXPECT_EQ(TestRecord().atEnd.edit11, "C:\\OUT");
    std::vector<std::string> dialogs = Events("dialog");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].find("\"template\":\"Test\",\"caption\":\"Test caption\",\"items\":{"),
              std::string::npos)
        << dialogs[0];
    EXPECT_NE(dialogs[0].find("\"10\":\"&Name:\""), std::string::npos) << dialogs[0];
    EXPECT_NE(dialogs[0].find("\"11\":\"START\""), std::string::npos) << dialogs[0];
    EXPECT_NE(dialogs[0].find("\"16\":\"Kana(\\u001eK\\u001fﾃ)\""), std::string::npos)
        << "Shift-JIS in UTF-8, control bytes escaped: " << dialogs[0];
    EXPECT_EQ(dialogs[0].find("\"14\""), std::string::npos) << "hidden controls are left out";
    EXPECT_NE(dialogs[0].find("\"focus\":11"), std::string::npos) << dialogs[0];
    std::vector<std::string> texts = Events("text");
    // One event per typed character: c:\out has six. The first text is "C" and not "STARTC", so
    // typing replaced the preset text, and the control turns letters into capitals.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0], R"({"event":"text","template":"Test","id":11,"text":"C"})");
    EXPECT_EQ(texts[5], R"({"event":"text","template":"Test","id":11,"text":"C:\\OUT"})");
    EXPECT_EQ(Events("end"),
              std::vector<std::string>{R"({"event":"end","template":"Test","result":1})"});
}

TEST_F(ScriptDisplayTest, WaitForHoldsTheRestBackUntilTheTextIsSet) {
    // The timer is the only thing that sets control 17 here; without it the wait-for could not be
    // met and the run would end with a script error.
    TestRecord().onInit = [](HWND hDlg) { SetTimer(hDlg, 5, 250, nullptr); };
    uint32_t tickAt = 0;
    TestRecord().onTimer = [&tickAt](HWND hDlg) {
        tickAt = host::CurrentDisplay().Now();
        SetDlgItemText(hDlg, 17, "ready");
    };
    EXPECT_EQ(Run("wait-for 17 ready\ntype x\nkey Enter"), 1);
    EXPECT_EQ(tickAt, 250u) << "the clock jumped to the timer";
    EXPECT_EQ(TestRecord().atEnd.edit11, "X");
}

TEST_F(ScriptDisplayTest, TimersTickDuringAWait) {
    TestRecord().onInit = [](HWND hDlg) { SetTimer(hDlg, 5, 300, nullptr); };
    uint32_t tickAt = 0;
    // Each tick overwrites tickAt, so the 300 expected below also means that no later tick reached
    // this hook before the wait ended at 1000.
    TestRecord().onTimer = [&tickAt](HWND) { tickAt = host::CurrentDisplay().Now(); };
    EXPECT_EQ(Run("wait 1000\nkey Escape"), 2);
    EXPECT_EQ(tickAt, 300u);
    EXPECT_EQ(host::CurrentDisplay().Now(), 1000u);
}

TEST_F(ScriptDisplayTest, APumpTakesOnlyInputActions) {
    std::string typed; // the characters the pump finds
    // The hook runs while the dialog handles Enter, so the script is read from inside a nested
    // message loop. The first pump finds nothing, the text then meets the wait-for, and the second
    // pump gets z but stops at "wait 5", leaving y untyped.
    TestRecord().onOk = [&typed](HWND hDlg) {
        MSG msg;
        auto pump = [&] {
            while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_CHAR) {
                    typed += static_cast<char>(msg.wParam);
                }
            }
        };
        pump();
        EXPECT_EQ(typed, "") << "the head is a wait-for";
        SetDlgItemText(hDlg, 17, "go");
        pump();
        return true;
    };
    EXPECT_EQ(Run("key Enter\nwait-for 17 go\ntype z\nwait 5\ntype y"), 1);
    EXPECT_EQ(typed, "z") << "type z, then the wait stops the pump";
}

TEST_F(ScriptDisplayTest, AfterTheScriptTheMainDialogGetsEnterOnceThenEscape) {
    int refusals = 0;
    // The first Enter is refused and a second would be accepted with result 1. Result 2 together
    // with a count of 1 therefore shows that Enter came just once.
    TestRecord().onOk = [&refusals](HWND) { return ++refusals > 1; };
    EXPECT_EQ(Run("", "SfxDialog"), 2) << "Enter (refused), then Escape";
    EXPECT_EQ(refusals, 1);

    TestRecord() = TestDialogRecord();
    EXPECT_EQ(Run("", "SfxDialog"), 1) << "the first wait after the script gets Enter";

    TestRecord() = TestDialogRecord();
    EXPECT_EQ(Run(""), 2) << "any other dialog gets Escape";
}

TEST_F(ScriptDisplayTest, BoxesTakeAnAnswerOrTheirDefaultButton) {
    // The second box finds a click at the head of the script, so it falls back to its default,
    // which is the first button, Yes, as no MB_DEFBUTTON flag is given.
    UseScript("answer no\nclick 1");
    EXPECT_EQ(MessageBox(0, "Replace \"a\"?", "Cap", MB_YESNOCANCEL | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(0, "Again?", "Cap", MB_YESNO), IDYES) << "a click is no answer";
    std::vector<std::string> boxes = Events("box");
    ASSERT_EQ(boxes.size(), 2u);
    // Style 35 is MB_YESNOCANCEL (3) plus MB_ICONQUESTION (32); the second box has MB_YESNO (4)
    // alone.
    EXPECT_EQ(
        boxes[0],
        R"({"event":"box","owner":null,"style":35,"caption":"Cap","text":"Replace \"a\"?","answer":"no"})");
    EXPECT_EQ(
        boxes[1],
        R"({"event":"box","owner":null,"style":4,"caption":"Cap","text":"Again?","answer":"yes"})");
}

TEST_F(ScriptDisplayTest, TheExitCodeIsTheLastEvent) {
    // EXPECT_EXIT runs the call in a child process, so the transcript must be written out before
    // the exit for the parent to read it. An exit status keeps the low eight bits, which makes -1
    // into 255, and the event records that value.
    EXPECT_EXIT(host::ExitTask(-1), ::testing::ExitedWithCode(255), "");
    std::vector<std::string> lines = Transcript();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), R"({"event":"exit","code":255})");
}

struct ScriptErrorCase {
    const char* name;
    const char* script;
    // A regular expression searched for in the child's output, which is why literal parentheses
    // are escaped.
    const char* message; // part of the error on standard error
};

// Each ends the run (exit code 2) with an error naming the line instead of waiting for ever.
TEST_F(ScriptDisplayTest, ScriptsThatCannotGoOnEndTheRun) {
    const ScriptErrorCase cases[] = {
        {"an answer with no box", "# first\nanswer yes", "script line 2 \\('answer yes'\\)"},
        {"a wait-for nothing can meet", "wait-for 17 never", "script line 1 .*control 17"},
        {"a wait-for met before it was reached", "key Tab\nwait-for 11 START", "script line 2"},
        {"a control the dialog lacks", "click 99", "script line 1 .*no control 99"},
        {"an item the list lacks", "dblclick 13 nothing", "script line 1 .*no item 'nothing'"},
    };
    for (const ScriptErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs in its own child process, so a script that ends the run leaves the
        // parent free to go on with the next one.
        EXPECT_EXIT(Run(c.script), ::testing::ExitedWithCode(host::SCRIPT_ERROR_EXIT), c.message);
    }
    // The box offers only OK, so "answer yes" reaches a box but names a button it lacks, unlike
    // the first case above, where no box comes at all.
    TestRecord().onOk = [](HWND hDlg) {
        MessageBox(hDlg, "Sure?", "Cap", MB_OK);
        return true;
    };
    EXPECT_EXIT(Run("key Enter\nanswer yes"), ::testing::ExitedWithCode(host::SCRIPT_ERROR_EXIT),
                "line 2 .*no 'yes' button");
    std::vector<std::string> errors = Events("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind(R"({"event":"error","line":2,)", 0), 0u) << errors.back();
}

TEST(ScriptDisplayFactory, AScriptThatCannotBeReadOrUnderstoodGivesOneLine) {
    std::string error;
    host::DisplayOptions options;
    options.scriptPath = "/nonexistent/script";
    EXPECT_EQ(host::MakeScriptDisplay(options, &error), nullptr);
    EXPECT_NE(error.find("cannot read the script"), std::string::npos);

    TempDir dir;
    WriteFile(dir / "bad.txt", "click 1\nfrobnicate\n");
    options.scriptPath = (dir / "bad.txt").string();
    // Cleared so that the message from the missing file cannot satisfy the checks on this one.
    error.clear();
    EXPECT_EQ(host::MakeScriptDisplay(options, &error), nullptr);
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// The script is read whole however long it is; a folder given as the script is refused rather
// than taken as an empty script (which would accept every default and extract).
TEST(ScriptDisplayFactory, ReadsALongScriptWholeAndRefusesAFolder) {
    TempDir dir;
    std::string error;
    host::DisplayOptions options;
    // On POSIX systems a folder can be opened for reading and only the read itself fails, so a
    // check of the open alone would not catch this.
    options.scriptPath = dir.path().string();
    EXPECT_EQ(host::MakeScriptDisplay(options, &error), nullptr);
    EXPECT_NE(error.find("cannot read the script"), std::string::npos) << error;

    std::string longScript;
    while (longScript.size() < 100000) {
        longScript += "# a comment line that only makes the script longer than one read\n";
    }
    WriteFile(dir / "long.txt", longScript + "frobnicate\n");
    options.scriptPath = (dir / "long.txt").string();
    error.clear();
    EXPECT_EQ(host::MakeScriptDisplay(options, &error), nullptr);
    // The last line, far behind the first block, is the one that is not understood.
    size_t lines = static_cast<size_t>(std::count(longScript.begin(), longScript.end(), '\n'));
    EXPECT_NE(error.find("line " + std::to_string(lines + 1)), std::string::npos) << error;
}

TEST(Transcript, StringsAreValidJson) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\x1e"
    // followed directly by D would be read as one longer escape. Stray bytes are escaped one by
    // one, so a cut sequence of two bytes gives two escapes.
    const Case cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\r\nend\t", "\"line\\r\\nend\\t\""},
        {"\x1e"
         "D\x1f",
         "\"\\u001eD\\u001f\""},
        {"\xe8\xa7\xa3", "\"\xe8\xa7\xa3\""}, // valid UTF-8 stays
        {"bad\xff\x82"
         "x",
         "\"bad\\u00ff\\u0082x\""},         // bytes that did not convert
        {"\xe8\xa7", "\"\\u00e8\\u00a7\""}, // a cut sequence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::JsonString(c.in), c.out);
    }
}

} // namespace
} // namespace testing_support
