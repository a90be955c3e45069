// A small dialog for host-level tests: its template, a procedure that records the commands it
// receives and a snapshot of the controls when it ends (IDOK ends with 1, IDCANCEL with 2).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "win16.h"

namespace testing_support {

constexpr HINSTANCE TEST_INSTANCE = 0x0042;

// Tab stops in order: 11 (edit, upper case), 12 (button "&Go"), 13 (sorted list), 17 (edit),
// 1 (default OK), 2 (Cancel); 14 is hidden, 15 disabled; 10 ("&Name:") labels 11 and 16 (a
// 0x1E K 0x1F group) labels 17.
extern const MODULERESOURCES TEST_RESOURCES;

struct DialogSnapshot {
    int16_t focusId = 0;
    std::string edit11;
    std::string edit17;
    uint16_t selStart = 0; // of control 11
    uint16_t selEnd = 0;
    bool okIsDefault = false;
    bool goIsDefault = false;
};

struct TestDialogRecord {
    std::vector<std::pair<int16_t, UINT>> commands; // (id, notification code)
    DialogSnapshot atEnd;
    std::function<void(HWND)> onInit;  // runs in WM_INITDIALOG
    std::function<bool(HWND)> onOk;    // true: IDOK ends the dialog (default)
    std::function<void(HWND)> onTimer; // runs at the (only) tick of a timer
    std::vector<UINT> messages;        // every message the procedure saw
};

TestDialogRecord& TestRecord();
BOOL TestDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace testing_support
