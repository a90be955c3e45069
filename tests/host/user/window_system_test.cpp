// The window system on its own: dialogs from templates, the queue, the dialog manager's
// keyboard interface, the controls and message boxes, driven through a recording display.
#include <gtest/gtest.h>

#include "base/host_notes.h"
#include "support/message_sequence.h"
#include "support/recording_display.h"
#include "support/test_dialog.h"
#include "user/display.h"
#include "user/module_resources.h"
#include "user/window_system.h"

namespace testing_support {
namespace {

using Inputs = std::vector<RecordingDisplay::Input>;
using Commands = std::vector<std::pair<int16_t, UINT>>;

// The whole dialog's view as it was when OK was pressed.
host::DialogView& ViewAtOk() {
    // A function-local static, so the copy outlives the dialog, whose windows are gone by the time
    // the test compares against it. It keeps its content from one use to the next, so a test has
    // to fill it before reading it.
    static host::DialogView view;
    return view;
}

// Each test gets a recording display, the registered test resources and a blank record. The record
// is global because the dialog procedure and the hooks reach it without the fixture. A test that
// runs several dialogs has to reset it itself, since SetUp runs once per test and not once per
// Run.
class WindowSystemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display_ = &InstallRecordingDisplay();
        RegisterModuleResources(TEST_INSTANCE, &TEST_RESOURCES);
        TestRecord() = TestDialogRecord();
    }

    // Queues all the input first, because DialogBox is modal and returns only when the dialog has
    // ended, so nothing after the call could feed it. The return value is the dialog's result: 2
    // after Escape, 1 after an accepted OK, -1 if no dialog could be made.
    int16_t Run(const Inputs& inputs) {
        for (const auto& input : inputs) {
            display_->inputs.push_back(input);
        }
        return DialogBox(TEST_INSTANCE, "Test", 0, TestDialogProc);
    }

    RecordingDisplay* display_ = nullptr;
};

TEST_F(WindowSystemTest, DialogOpensFocusedOnItsFirstTabStopAndEndsWithItsResult) {
    // Two ways to miss the template: a name the registered module does not have, and an instance
    // that registered nothing. Neither may reach the display, which the log at the end of the test
    // confirms by holding a single shown and ended pair.
    EXPECT_EQ(DialogBox(TEST_INSTANCE, "Missing", 0, TestDialogProc), -1);
    EXPECT_EQ(DialogBox(0x0999, "Test", 0, TestDialogProc), -1);

    // The hook runs while the dialog is being initialised, when its controls exist but nothing is
    // on the screen. An ASSERT inside it leaves only the lambda, not the test, and compiles only
    // because the lambda returns void.
    TestRecord().onInit = [](HWND hDlg) {
        std::optional<host::DialogView> view = host::ViewDialog(hDlg);
        ASSERT_TRUE(view);
        // Dialog units are 2 pixels each way; the window adds the frame and the caption.
        EXPECT_EQ(view->rect.left, 20);
        EXPECT_EQ(view->rect.top, 20);
        // The template gives the size of the client area: 180 by 100 dialog units make 360 by 200
        // pixels. The frame counts once for each side, the caption once in the height, and the
        // window's corner stays at 20, 20.
        EXPECT_EQ(view->rect.right - view->rect.left, 360 + 2 * host::DIALOG_FRAME_X);
        EXPECT_EQ(view->rect.bottom - view->rect.top,
                  200 + 2 * host::DIALOG_FRAME_Y + host::CAPTION_HEIGHT);
        RECT edit;
        // GetWindowRect answers in screen coordinates, so the expected left edge starts from the
        // client area's own left edge. The 96 pixels across and the height of 24 are 48 and 12
        // dialog units.
        GetWindowRect(GetDlgItem(hDlg, 11), &edit);
        EXPECT_EQ(edit.left, view->client.left + 96);
        EXPECT_EQ(edit.bottom - edit.top, 24);
        EXPECT_EQ(host::WindowAtPoint(static_cast<int16_t>(edit.left + 1),
                                      static_cast<int16_t>(edit.top + 1)),
                  0)
            << "not shown yet";
    };
    EXPECT_EQ(Run({Key(VK_ESCAPE)}), 2);
    // The record's atEnd part is what can still be asked once DialogBox has returned and the
    // windows are gone. The selection from 0 to 5 covers all of START, which is why the first
    // character typed in the edit cases replaces the whole text.
    EXPECT_EQ(TestRecord().atEnd.focusId, 11);
    EXPECT_EQ(TestRecord().atEnd.edit11, "START") << "ES_UPPERCASE applies to the template text";
    EXPECT_EQ(TestRecord().atEnd.selStart, 0);
    EXPECT_EQ(TestRecord().atEnd.selEnd, 5) << "the dialog manager selects the edit's text";
    EXPECT_EQ(display_->log, (std::vector<std::string>{"shown Test", "ended Test 2"}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

struct NavigationCase {
    const char* name;
    Inputs inputs;
    int16_t focusId;
    Commands commands; // before the final Escape's IDCANCEL
};

TEST_F(WindowSystemTest, GetDlgItemFindsEachControlByItsIdAndNothingElse) {
    TestRecord().onInit = [](HWND hDlg) {
        std::optional<host::DialogView> view = host::ViewDialog(hDlg);
        ASSERT_TRUE(view);
        // The count is asserted before the loop because a loop over an empty list would pass
        // without checking anything.
        ASSERT_EQ(view->controls.size(), 10u);
        for (const host::ControlView& control : view->controls) {
            EXPECT_EQ(GetDlgItem(hDlg, control.id), control.hwnd) << "id " << control.id;
        }
        EXPECT_EQ(GetDlgItem(hDlg, 99), 0) << "an id the template does not have";
        EXPECT_EQ(GetDlgItem(GetDlgItem(hDlg, 11), 11), 0) << "a control has no controls";
        EXPECT_EQ(GetDlgItem(0, 11), 0);
    };
    EXPECT_EQ(Run({Key(VK_ESCAPE)}), 2);
}

TEST_F(WindowSystemTest, KeyboardInterfaceMovesTheFocusAndPressesButtons) {
    // Six Tabs lead from 11 back to 11, so the dialog has six stops that can be reached, and
    // Shift+Tab from 11 shows that 2 is the last of them. Four Tabs therefore end on the stop
    // before 2, from where the right arrow goes on to 2 within the group.
    const std::vector<NavigationCase> cases = {
        {"Tab moves to the next stop", {Key(VK_TAB)}, 12, {}},
        {"Tab skips hidden, disabled and statics, and wraps",
         {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB)},
         11,
         {}},
        {"Shift+Tab wraps backward", {Key(VK_TAB, true)}, 2, {}},
        {"a label's mnemonic moves to the control behind it", {Key(VK_TAB), AltKey('N')}, 11, {}},
        {"a 0x1E group is a mnemonic", {AltKey('K')}, 17, {}},
        {"a button's mnemonic clicks it", {AltKey('G')}, 12, {{12, BN_CLICKED}}},
        {"a disabled button's mnemonic does nothing", {AltKey('O')}, 11, {}},
        {"a hidden button's mnemonic does nothing", {AltKey('H')}, 11, {}},
        {"arrows move within a group",
         {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RIGHT)},
         2,
         {}},
        {"Space clicks the focused button", {Key(VK_TAB), Key(VK_SPACE)}, 12, {{12, BN_CLICKED}}},
        {"Enter on the edit presses the default button", {Key(VK_RETURN)}, 11, {{1, BN_CLICKED}}},
        {"Enter presses the focused push button",
         {Key(VK_TAB), Key(VK_RETURN)},
         12,
         {{12, BN_CLICKED}}},
        {"a click focuses and clicks", {Click(12)}, 12, {{12, BN_CLICKED}}},
    };
    for (const NavigationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset has to come before the hook is set, since it clears the hooks too. Without it
        // the commands of earlier cases would still be in the list compared below.
        TestRecord() = TestDialogRecord();
        // Returning false keeps the dialog open after OK. The cases that press Enter on the
        // default button can then record that click and still end through the appended Escape with
        // result 2; otherwise they would end at once with 1.
        TestRecord().onOk = [](HWND) { return false; };
        Inputs inputs = c.inputs;
        inputs.push_back(Key(VK_ESCAPE));
        EXPECT_EQ(Run(inputs), 2);
        EXPECT_EQ(TestRecord().atEnd.focusId, c.focusId);
        Commands expected = c.commands;
        expected.emplace_back(IDCANCEL, BN_CLICKED);
        EXPECT_EQ(TestRecord().commands, expected);
    }
}

TEST_F(WindowSystemTest, DefaultButtonLookFollowsTheFocusedPushButton) {
    TestRecord().onOk = [](HWND) { return false; };
    // One Tab puts the focus on Go, control 12. As Enter would now press Go, it takes the default
    // look and OK loses it.
    Run({Key(VK_TAB), Key(VK_ESCAPE)});
    EXPECT_TRUE(TestRecord().atEnd.goIsDefault);
    EXPECT_FALSE(TestRecord().atEnd.okIsDefault);

    TestRecord() = TestDialogRecord();
    // A list box is no push button, so with the focus there Enter belongs to OK again and the look
    // goes back to it. No onOk hook is needed here because OK is never pressed.
    Run({Key(VK_TAB), Key(VK_TAB), Key(VK_ESCAPE)}); // Go, then the list box
    EXPECT_FALSE(TestRecord().atEnd.goIsDefault);
    EXPECT_TRUE(TestRecord().atEnd.okIsDefault);
}

TEST_F(WindowSystemTest, DisabledButtonsTakeNoEnterEscapeOrClose) {
    TestRecord().onInit = [](HWND hDlg) { EnableWindow(GetDlgItem(hDlg, IDOK), FALSE); };
    // Enter and a click on the disabled OK do nothing; Escape ends.
    EXPECT_EQ(Run({Key(VK_RETURN), Click(IDOK), Key(VK_ESCAPE)}), 2);
    // The exact list matters: a disabled button must not only fail to end the dialog, it must send
    // no WM_COMMAND at all.
    EXPECT_EQ(TestRecord().commands, (Commands{{IDCANCEL, BN_CLICKED}}));

    TestRecord() = TestDialogRecord();
    TestRecord().onInit = [](HWND hDlg) { EnableWindow(GetDlgItem(hDlg, IDCANCEL), FALSE); };
    // Escape and the system menu's Close both stand for Cancel, so both are dead while it is
    // disabled. Had either got through, the result would be 2 and Enter would never have been
    // read.
    EXPECT_EQ(Run({Key(VK_ESCAPE), SysCommand(SC_CLOSE), Key(VK_RETURN)}), 1);
    EXPECT_EQ(TestRecord().commands, (Commands{{IDOK, BN_CLICKED}}));
}

TEST_F(WindowSystemTest, CloseFromTheSystemMenuBecomesCancel) {
    EXPECT_EQ(Run({SysCommand(SC_CLOSE)}), 2);
    // WM_CLOSE reaches the procedure before the IDCANCEL it becomes.
    EXPECT_TRUE(SeenInOrder(TestRecord().messages, {{WM_CLOSE}, {WM_COMMAND}}));
}

// Positions and limits count bytes, not characters, and equal selection ends mean a plain caret.
// START followed by one double-byte character and Z is 8 bytes long, so the caret behind it is at
// 8.
struct EditCase {
    const char* name;
    uint16_t limit; // 0: the default
    Inputs inputs;
    std::string text;
    uint16_t selStart;
    uint16_t selEnd;
};

TEST_F(WindowSystemTest, EditControlTypesEditsAndKeepsItsLimit) {
    // With a limit of 8, START and the first pair make 7 bytes. The second pair would make 9 and
    // is refused whole, but the z still fits and makes 8. In the caret case Left goes from 8 to 7
    // and then over the pair to 5, so Backspace removes the T and leaves the caret at 4.
    const std::string pair = "\x82\xA0"; // one double-byte character
    // Every case begins with START fully selected. End, Left, Backspace moves the caret to 5, then
    // 4, and removes the R, giving STAT with the caret at 3. End, Left, Shift+Home selects bytes 0
    // to 4, and z replaces them, giving ZT with the caret at 1.
    const std::vector<EditCase> cases = {
        {"typing replaces the selection, in upper case", 0, {Text("ab1")}, "AB1", 3, 3},
        {"End, then typing appends", 0, {Key(VK_END), Text("x")}, "STARTX", 6, 6},
        {"Home and Delete", 0, {Key(VK_HOME), Key(VK_DELETE)}, "TART", 0, 0},
        {"Backspace at the end", 0, {Key(VK_END), Key(VK_BACK), Key(VK_BACK)}, "STA", 3, 3},
        {"Left, then Backspace", 0, {Key(VK_END), Key(VK_LEFT), Key(VK_BACK)}, "STAT", 3, 3},
        {"Shift+Home selects, typing replaces the selection",
         0,
         {Key(VK_END), Key(VK_LEFT), Key(VK_HOME, true), Text("z")},
         "ZT",
         1,
         1},
        {"Shift+Right extends a selection",
         0,
         {Key(VK_HOME), Key(VK_RIGHT, true), Key(VK_RIGHT, true)},
         "START",
         0,
         2},
        {"the limit refuses further characters", 6, {Key(VK_END), Text("abc")}, "STARTA", 6, 6},
        {"an empty text", 0, {Key(VK_DELETE)}, "", 0, 0},
        {"a double-byte character counts two bytes and is never split",
         8,
         {Key(VK_END), Text(pair + pair + "z")},
         "START" + pair + "Z",
         8,
         8},
        {"the caret steps over a double-byte character",
         0,
         {Key(VK_END), Text(pair + "z"), Key(VK_LEFT), Key(VK_LEFT), Key(VK_BACK)},
         "STAR" + pair + "Z",
         4,
         4},
        {"Backspace removes a double-byte character whole",
         0,
         {Key(VK_END), Text(pair), Key(VK_BACK)},
         "START",
         5,
         5},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecord() = TestDialogRecord();
        // Copied and captured by value because the hook stays in the global record after the loop
        // has moved on, where a reference to the case would dangle.
        uint16_t limit = c.limit;
        TestRecord().onInit = [limit](HWND hDlg) {
            // For 0 no message is sent, so the control keeps the limit it was created with.
            if (limit != 0) {
                SendDlgItemMessage(hDlg, 11, EM_LIMITTEXT, limit, 0);
            }
        };
        Inputs inputs = c.inputs;
        inputs.push_back(Key(VK_ESCAPE));
        Run(inputs);
        EXPECT_EQ(TestRecord().atEnd.edit11, c.text);
        EXPECT_EQ(TestRecord().atEnd.selStart, c.selStart);
        EXPECT_EQ(TestRecord().atEnd.selEnd, c.selEnd);
    }
}

TEST_F(WindowSystemTest, ProgramTextIgnoresTheTypingLimitAndEveryChangeIsReported) {
    TestRecord().onInit = [](HWND hDlg) {
        // The limit of 3 binds typing only: the nine characters set next go in whole, still turned
        // to upper case. Reading them into four bytes yields three characters and the terminating
        // null.
        SendDlgItemMessage(hDlg, 11, EM_LIMITTEXT, 3, 0);
        SetDlgItemText(hDlg, 11, "c:\\abcdef");
        char text[4];
        EXPECT_EQ(GetDlgItemText(hDlg, 11, text, sizeof text), 3) << "cut to the buffer";
        EXPECT_STREQ(text, "C:\\");
    };
    Run({Key(VK_END), Text("x"), Key(VK_BACK), Key(VK_ESCAPE)});
    EXPECT_EQ(TestRecord().atEnd.edit11, "C:\\ABCDE")
        << "the limit refused the x, Backspace removed the F";
    // One text entry is expected. The text set in onInit came before the dialog was shown, and the
    // refused x changed nothing, so only the Backspace is reported.
    EXPECT_EQ(display_->log,
              (std::vector<std::string>{"shown Test", "text 11 C:\\ABCDE", "ended Test 2"}));
}

TEST_F(WindowSystemTest, ShownChangesReachTheDisplayOnlyWhenTheTextChanges) {
    // Of these four calls two reach the display: the second "same" changes nothing and control 14
    // is hidden. The caption is logged under id 0, as it belongs to no control.
    TestRecord().onOk = [](HWND hDlg) {
        SetDlgItemText(hDlg, 17, "same");
        SetDlgItemText(hDlg, 17, "same");
        SetWindowText(hDlg, "New caption");
        SetDlgItemText(hDlg, 14, "hidden controls are not shown");
        return true;
    };
    Run({Text("a"), Key(VK_RETURN)});
    EXPECT_EQ(display_->log, (std::vector<std::string>{"shown Test", "text 11 A", "text 17 same",
                                                       "text 0 New caption", "ended Test 1"}));
}

// A text set names its dialog and carries the control whose text was set, as it is now, and no
// other (the progress sets two texts per member); a caption carries none.
TEST_F(WindowSystemTest, ATextSetsViewHoldsTheDialogAndTheOneControl) {
    TestRecord().onOk = [](HWND hDlg) {
        SetDlgItemText(hDlg, 17, "progress");
        SetWindowText(hDlg, "New caption");
        return true;
    };
    Run({Key(VK_RETURN)});
    // Asserted, not merely expected, because the views are indexed below. Only the list of
    // controls is cut down in them; the dialog's name, handle and rectangle are still filled in.
    ASSERT_EQ(display_->textViews.size(), 2u);
    const host::DialogView& text = display_->textViews[0];
    EXPECT_EQ(text.templateName, "Test");
    EXPECT_NE(text.hwnd, 0);
    EXPECT_NE(text.rect.right, text.rect.left);
    ASSERT_EQ(text.controls.size(), 1u);
    EXPECT_EQ(text.controls[0].id, 17);
    EXPECT_EQ(text.controls[0].text, "progress");
    EXPECT_TRUE(text.controls[0].visible);
    const host::DialogView& caption = display_->textViews[1];
    EXPECT_EQ(caption.caption, "New caption");
    EXPECT_TRUE(caption.controls.empty());
}

// The view is refilled from one text set to the next: nothing of the control set before may stay
// in the view of the next one.
TEST_F(WindowSystemTest, EachTextSetsViewShowsItsControlAsTheDialogsViewDoes) {
    // The list box comes first and holds an item, so that anything left over in a reused view
    // would show up in the three that follow. Adding the item produces no view itself, hence four
    // views for four text sets.
    TestRecord().onOk = [](HWND hDlg) {
        host::ListAddString(GetDlgItem(hDlg, 13), "pear");
        SetDlgItemText(hDlg, 13, "a list");
        SetDlgItemText(hDlg, 11, "typed");
        SetDlgItemText(hDlg, 10, "&Label");
        SetDlgItemText(hDlg, 1, "Go");
        // Taken after all the sets and while the dialog still exists. Each control is set once, so
        // its own view should match this final state. The check is an EXPECT with value_or behind
        // it because ASSERT cannot be used in a lambda that returns a value.
        std::optional<host::DialogView> whole = host::ViewDialog(hDlg);
        EXPECT_TRUE(whole);
        ViewAtOk() = whole.value_or(host::DialogView{});
        return true;
    };
    Run({Key(VK_RETURN)});
    ASSERT_EQ(display_->textViews.size(), 4u);
    for (const host::DialogView& set : display_->textViews) {
        ASSERT_EQ(set.controls.size(), 1u);
        const host::ControlView& got = set.controls[0];
        // Stays null if the dialog's view lacks the id, and the assertion after the loop then
        // stops the test before it is dereferenced.
        const host::ControlView* want = nullptr;
        for (const host::ControlView& control : ViewAtOk().controls) {
            want = control.id == got.id ? &control : want;
        }
        ASSERT_NE(want, nullptr) << got.id;
        EXPECT_EQ(got.hwnd, want->hwnd) << got.id;
        EXPECT_EQ(got.kind, want->kind) << got.id;
        EXPECT_EQ(got.style, want->style) << got.id;
        EXPECT_EQ(got.text, want->text) << got.id;
        EXPECT_EQ(got.items, want->items) << got.id;
        EXPECT_EQ(got.selected, want->selected) << got.id;
        EXPECT_EQ(got.isDefault, want->isDefault) << got.id;
        EXPECT_EQ(got.focused, want->focused) << got.id;
        EXPECT_EQ(got.caret, want->caret) << got.id;
        EXPECT_EQ(got.limit, want->limit) << got.id;
        EXPECT_EQ(set.caption, ViewAtOk().caption);
    }
    // The comparison above would also pass if the list had been empty all along, so the item is
    // checked by name here, and its absence from the next view after it.
    EXPECT_EQ(display_->textViews[0].controls[0].items, std::vector<std::string>{"pear"});
    EXPECT_TRUE(display_->textViews[1].controls[0].items.empty()) << "nothing left of the list";
}

TEST_F(WindowSystemTest, MessageBoxDisablesItsOwnerAndReturnsTheButton) {
    int16_t answer = 0;
    TestRecord().onOk = [&answer](HWND hDlg) {
        // The owner passed is the edit, a control, yet the box names the dialog Test as its owner
        // and the dialog is what gets disabled. Both must be undone on return, with the focus back
        // on the edit.
        answer =
            MessageBox(GetDlgItem(hDlg, 11), "Go on?", "Caption", MB_YESNOCANCEL | MB_ICONQUESTION);
        EXPECT_TRUE(IsWindowEnabled(hDlg)) << "enabled again afterwards";
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 11) << "the focus stays where it was";
        return true;
    };
    display_->answers = {IDNO};
    Run({Key(VK_RETURN)});
    EXPECT_EQ(answer, IDNO);
    ASSERT_EQ(display_->boxes.size(), 1u);
    const host::MessageBoxView& box = display_->boxes[0];
    EXPECT_EQ(box.ownerTemplate, std::optional<std::string>("Test"));
    EXPECT_EQ(box.buttons, (std::vector<int16_t>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(box.style, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(display_->ownerTookInputDuringBox, std::vector<bool>{false});

    // No answer is supplied for this box, it has no owner, and its null caption turns into
    // "Error".
    EXPECT_EQ(MessageBox(0, "Alone", nullptr, MB_OK | MB_ICONHAND), IDOK) << "the default button";
    EXPECT_FALSE(display_->boxes[1].ownerTemplate);
    EXPECT_EQ(display_->boxes[1].caption, "Error");
    display_->answers = {IDRETRY}; // not a button of this box: the default is taken instead
    EXPECT_EQ(MessageBox(0, "x", "c", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
}

// A display that cannot make a window refuses the dialog before WM_INITDIALOG: DialogBox fails
// with -1 as for a missing template, the host notes why, and an owner is left as it was. A box
// the display cannot show fails as MessageBox fails, with 0.
TEST_F(WindowSystemTest, DialogOrBoxTheDisplayCannotShowFails) {
    std::vector<std::string> notes;
    // The listener writes to a local vector by reference, so it has to be removed before the test
    // ends.
    uint64_t listener = host::AddNoteListener(
        [&notes](const host::HostNote& note) { notes.push_back(note.kind + ": " + note.text); });
    display_->refuseDialogs = true;
    TestRecord().onInit = [](HWND) { ADD_FAILURE() << "a refused dialog is not initialised"; };
    EXPECT_EQ(Run({}), -1);
    EXPECT_TRUE(host::ShownDialogs().empty());
    EXPECT_EQ(notes,
              std::vector<std::string>{"window: cannot create the dialog Test: no window for it"});
    host::RemoveNoteListener(listener);

    // The first half's traces have to go: the logged refusal would spoil the comparison below, and
    // the old onInit hook would report a failure as soon as a dialog is initialised.
    display_->refuseDialogs = false;
    display_->log.clear();
    TestRecord().onInit = {};
    int16_t inner = 0;
    TestRecord().onOk = [this, &inner](HWND hDlg) {
        // Refusal is switched on just around the inner call, since the outer dialog had to be
        // shown to get here. As inner starts at 0, the -1 can only come from DialogBox.
        display_->refuseDialogs = true;
        inner = DialogBox(TEST_INSTANCE, "Test", hDlg, TestDialogProc);
        display_->refuseDialogs = false;
        EXPECT_TRUE(IsWindowEnabled(hDlg)) << "the owner was never disabled";
        return true;
    };
    EXPECT_EQ(Run({Key(VK_RETURN)}), 1);
    EXPECT_EQ(inner, -1);
    EXPECT_EQ(TestRecord().atEnd.focusId, 11) << "the owner keeps its focus";
    EXPECT_EQ(display_->log,
              (std::vector<std::string>{"shown Test", "refused Test", "ended Test 1"}));

    // An answer of 0 means the box could not be shown, so it is passed on and not replaced by the
    // default button as an unknown button is.
    display_->answers = {0};
    EXPECT_EQ(MessageBox(0, "Lost?", "c", MB_YESNO), 0);
}

TEST_F(WindowSystemTest, PostedMessagesComeBeforePaintAndTimersRunOnTheDisplaysClock) {
    // The timer is set before the message is posted and still comes last: the posted message goes
    // first, then the paint, and WM_TIMER only once the display's clock has reached 300.
    TestRecord().onInit = [](HWND hDlg) {
        SetTimer(hDlg, 5, 300, nullptr);
        PostMessage(hDlg, WM_USER + 1, 0, 0);
    };
    Run({});
    EXPECT_TRUE(SeenInOrder(TestRecord().messages, {{WM_USER + 1}, {WM_PAINT}, {WM_TIMER}}));
    EXPECT_GE(display_->now, 300u);
}

TEST_F(WindowSystemTest, PeekMessageLooksWithoutWaiting) {
    TestRecord().onInit = [](HWND hDlg) {
        // PM_NOREMOVE leaves the message queued, so the second call finds the same one and takes
        // it out with its parameters 7 and 9. The third call then meets an empty queue.
        PostMessage(hDlg, WM_USER + 2, 7, 9);
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE));
        EXPECT_EQ(msg.message, WM_USER + 2);
        ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.wParam, 7);
        EXPECT_EQ(msg.lParam, 9);
        EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) << "queue empty, no input, no wait";
        EXPECT_FALSE(PostMessage(0x7777, WM_USER, 0, 0)) << "no such window";
    };
    Run({});
    // Had the third PeekMessage waited for the display, the count would be higher than the one
    // wait of the dialog's own loop.
    EXPECT_EQ(display_->idleWaits, 1u) << "only the modal loop waited";
}

TEST_F(WindowSystemTest, ListBoxSortsItsItemsAndNotifiesItsDialog) {
    TestRecord().onInit = [](HWND hDlg) {
        HWND list = GetDlgItem(hDlg, 13);
        host::ListAddString(list, "pear");
        host::ListAddString(list, "Apple");
        host::ListAddString(list, "banana");
        EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 3);
        // Index 3 is the list box's place in the template, so this line depends on the order of
        // the controls there. The items went in as pear, Apple, banana and must come back sorted.
        EXPECT_EQ(host::ViewDialog(hDlg)->controls[3].items,
                  (std::vector<std::string>{"Apple", "banana", "pear"}));
    };
    // Two Tabs reach the list box and each Down sends one LBN_SELCHANGE. The double click sends a
    // third for selecting item 0 and only then LBN_DBLCLK.
    Run({Key(VK_TAB), Key(VK_TAB), Key(VK_DOWN), Key(VK_DOWN), DoubleClick(13, 0), Key(VK_ESCAPE)});
    Commands expected = {{13, LBN_SELCHANGE},
                         {13, LBN_SELCHANGE},
                         {13, LBN_SELCHANGE},
                         {13, LBN_DBLCLK},
                         {IDCANCEL, BN_CLICKED}};
    EXPECT_EQ(TestRecord().commands, expected);
}

TEST_F(WindowSystemTest, NestedDialogDisablesItsOwnerAndGivesTheFocusBack) {
    int16_t inner = 0;
    TestRecord().onOk = [&inner](HWND hDlg) {
        // Both dialogs share one procedure, one record and one input queue. The hook is still set
        // for the inner dialog, so pressing OK there would open yet another; that is why it is
        // cancelled. The outer dialog ends last, so atEnd describes the outer one.
        inner = DialogBox(TEST_INSTANCE, "Test", hDlg, TestDialogProc);
        EXPECT_TRUE(IsWindowEnabled(hDlg));
        return true;
    };
    // Enter opens the inner dialog; the click goes to the topmost one and cancels it.
    EXPECT_EQ(Run({Key(VK_RETURN), Click(IDCANCEL)}), 1);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(TestRecord().atEnd.focusId, 11) << "the focus went back to the outer dialog";
    EXPECT_EQ(display_->log, (std::vector<std::string>{"shown Test", "shown Test", "ended Test 2",
                                                       "ended Test 1"}));
}

TEST(DisplayLabel, MnemonicMarksAreResolved) {
    struct Case {
        const char* text;
        bool noPrefix;
        const char* shown;
        // The byte offset of the marked character in the shown text, or -1 if there is none.
        int mnemonic;
    };
    // In "  &Browse... " the mark goes and B stands at offset 2. The 0x1E and 0x1F bytes vanish as
    // well, which leaves D at offset 4 behind "Dir(". A doubled & shows one & and marks nothing,
    // and with noPrefix the text is left as it is.
    const Case cases[] = {
        {"&Browse", false, "Browse", 0},
        {"  &Browse... ", false, "  Browse... ", 2},
        {"A && B", false, "A & B", -1},
        {"&Name", true, "&Name", -1},
        {"Dir(\x1E"
         "D\x1F\xC3):",
         false, "Dir(D\xC3):", 4},
        {"\x83\x26&x", false, "\x83\x26x", 2}, // 0x26 after a lead byte is a trail byte, not '&'
        {"plain", false, "plain", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::DisplayLabel label = host::LabelForDisplay(c.text, c.noPrefix);
        EXPECT_EQ(label.text, c.shown);
        EXPECT_EQ(label.mnemonic, c.mnemonic);
    }
}

} // namespace
} // namespace testing_support
