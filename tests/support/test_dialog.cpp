/*
 * Supplies a dialog template and a dialog procedure for tests of the dialog layer in win16.h. A
 * test puts hooks into the record that TestRecord returns; the procedure logs what arrives, calls
 * the hooks, and copies the state of the controls into the record just before it ends the dialog.
 * The record is one static object, so hooks and logs stay there for the next dialog unless a test
 * resets them.
 */
#include "test_dialog.h"

#include <algorithm>
#include <iterator>

namespace testing_support {
namespace {

// CHILD includes WS_VISIBLE, which is why hidden control 14 spells out WS_CHILD alone.
constexpr DWORD CHILD = WS_CHILD | WS_VISIBLE;

constexpr DLGITEMDEF ITEMS[] = {
    {10, "static", CHILD | SS_LEFT | WS_GROUP, 4, 4, 40, 8, "&Name:"},
    {11, "edit", CHILD | WS_BORDER | WS_TABSTOP | ES_UPPERCASE, 48, 4, 80, 12, "start"},
    {12, "button", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 132, 4, 40, 14, "&Go"},
    {13, "listbox", CHILD | LBS_NOTIFY | LBS_SORT | WS_TABSTOP, 4, 20, 80, 40, ""},
    {14, "button", WS_CHILD | BS_PUSHBUTTON | WS_TABSTOP, 90, 20, 40, 14, "&Hidden"},
    {15, "button", CHILD | WS_DISABLED | BS_PUSHBUTTON | WS_TABSTOP, 90, 36, 40, 14, "&Off"},
    {16, "static", CHILD | SS_LEFT | WS_GROUP, 4, 64, 40, 8,
     "Kana(\x1E"
     "K\x1F\xC3)"},
    {17, "edit", CHILD | WS_BORDER | WS_TABSTOP, 48, 64, 80, 12, ""},
    {1, "button", CHILD | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 40, 80, 40, 14, "OK"},
    {2, "button", CHILD | BS_PUSHBUTTON | WS_TABSTOP, 90, 80, 40, 14, "Cancel"},
};

constexpr DLGDEF DIALOGS[] = {
    {"Test", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 180, 100, "Test caption",
     "System", 8, ITEMS, static_cast<WORD>(std::size(ITEMS))},
    // The same controls under the main dialog's name, for the end-of-script rule.
    {"SfxDialog", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 10, 10, 180, 100, "Main",
     "System", 8, ITEMS, static_cast<WORD>(std::size(ITEMS))},
};

constexpr BYTE PIXELS[16 * 16] = {};
constexpr ICONIMAGEDEF IMAGES[] = {{16, 16, PIXELS}};
constexpr ICONDEF ICONS[] = {{7, IMAGES, 1}};

DialogSnapshot Snapshot(HWND hDlg) {
    DialogSnapshot snapshot;
    snapshot.focusId = GetDlgCtrlID(GetFocus());
    char text[256];
    GetDlgItemText(hDlg, 11, text, sizeof text);
    snapshot.edit11 = text;
    GetDlgItemText(hDlg, 17, text, sizeof text);
    snapshot.edit17 = text;
    LRESULT selection = SendDlgItemMessage(hDlg, 11, EM_GETSEL, 0, 0);
    snapshot.selStart = LOWORD(selection);
    snapshot.selEnd = HIWORD(selection);
    // The button itself is asked, because the default mark can move between push buttons while the
    // dialog runs, and the template style would not show that.
    snapshot.okIsDefault =
        (SendDlgItemMessage(hDlg, 1, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
    snapshot.goIsDefault =
        (SendDlgItemMessage(hDlg, 12, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON) != 0;
    return snapshot;
}

} // namespace

const MODULERESOURCES TEST_RESOURCES = {DIALOGS, static_cast<WORD>(std::size(DIALOGS)), ICONS, 1};

TestDialogRecord& TestRecord() {
    static TestDialogRecord record;
    return record;
}

BOOL TestDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
    TestDialogRecord& record = TestRecord();
    record.messages.push_back(message);
    if (message == WM_INITDIALOG) {
        if (record.onInit) {
            record.onInit(hDlg);
        }
        return TRUE;
    }
    if (message == WM_TIMER) {
        // Killing the timer before the hook runs means that a timer the hook sets is left alone.
        KillTimer(hDlg, wParam); // one tick is enough for every test
        if (record.onTimer) {
            record.onTimer(hDlg);
        }
        return TRUE;
    }
    if (message != WM_COMMAND) {
        return FALSE;
    }
    // In Win16 the whole of wParam is the control id, and the notification code is the high word
    // of lParam.
    int16_t id = static_cast<int16_t>(wParam);
    record.commands.emplace_back(id, HIWORD(lParam));
    // If onOk returns false, neither branch runs: the command is logged and the dialog stays open.
    if (id == IDOK && (!record.onOk || record.onOk(hDlg))) {
        // Taken before EndDialog, while the focus and the controls are still as the user left
        // them.
        record.atEnd = Snapshot(hDlg);
        EndDialog(hDlg, 1);
    } else if (id == IDCANCEL) {
        record.atEnd = Snapshot(hDlg);
        EndDialog(hDlg, 2);
    }
    return TRUE;
}

} // namespace testing_support
