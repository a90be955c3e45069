// The main dialog SfxDialog: proposes the destination, offers the browser, and runs the extract
// pass from OK (the button, Enter or the auto-start timer); Close cancels a running pass.
#include "ui/main_dialog.h"

#include "base/controls.h"
#include "base/messages.h"
#include "decode/member_decoder.h"
#include "engine/archive_pass.h"
#include "ui/browser.h"
#include "ui/progress.h"

namespace {

// EM_LIMITTEXT counts characters without the terminator, so this is the same 65 that defaultDir
// can hold.
constexpr i16 DEST_DIR_LIMIT = 65;

void OpenDialog(HWND hDlg) {
    SetWindowText(hDlg, ctx->config.caption);
    if (ctx->config.dirLabel[0] != '\0') {
        SetDlgItemText(hDlg, IDC_DIR_LABEL, ctx->config.dirLabel);
    }
    SetDlgItemText(hDlg, IDC_DEST_DIR, ctx->config.defaultDir);
    SendDlgItemMessage(hDlg, IDC_DEST_DIR, EM_LIMITTEXT, DEST_DIR_LIMIT, 0);

    // Centres the dialog: on a 640-pixel screen a 400-pixel dialog gets x = (640 - 400) / 2 = 120.
    // The move asks for no repaint, as the dialog is not shown yet during WM_INITDIALOG.
    RECT rect;
    GetWindowRect(hDlg, &rect);
    i16 width = static_cast<i16>(rect.right - rect.left);
    i16 height = static_cast<i16>(rect.bottom - rect.top);
    i16 x = static_cast<i16>((GetSystemMetrics(SM_CXSCREEN) - width) / 2);
    i16 y = static_cast<i16>((GetSystemMetrics(SM_CYSCREEN) - height) / 2);
    MoveWindow(hDlg, x, y, width, height, FALSE);

    ctx->extracting = 0;
    ctx->cancelRequested = 0;
    hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(IDI_SFX));
    // ReadSettings has reduced autoStart to 0 or 1 by now, so the command line's "off" value 2
    // cannot arrive here.
    if (autoStart == 1) {
        SetTimer(hDlg, AUTO_START_TIMER, AUTO_START_DELAY, nullptr);
    }
}

bool HasBlank(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ') {
            return true;
        }
    }
    return false;
}

BOOL StartExtraction(HWND hDlg) {
    // The pass pumps messages: an OK posted meanwhile (by the timer or a key) must not start a
    // second pass inside this one.
    if (ctx->extracting == 1) {
        return TRUE;
    }
    GetDlgItemText(hDlg, IDC_DEST_DIR, ctx->destDir, DEST_DIR_SIZE);
    if (HasBlank(ctx->destDir)) {
        MessageBox(hDlg, MSG_INVALID_DIRECTORY, ctx->config.caption, MB_ICONEXCLAMATION);
        return FALSE;
    }
    EnableWindow(GetDlgItem(hDlg, IDOK), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_BROWSE), FALSE);
    EnableWindow(GetDlgItem(hDlg, IDC_DEST_DIR), FALSE);
    SetFocus(GetDlgItem(hDlg, IDCANCEL));
    SendDlgItemMessage(hDlg, IDCANCEL, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    KillTimer(hDlg, AUTO_START_TIMER); // started by hand before the timer fired
    ctx->extracting = 1;
    progressHook = ShowProgress;
    ProcessArchive(hDlg, PASS_EXTRACT);
    EndDialog(hDlg, 1);
    return TRUE;
}

// Close before extracting ends the dialog; during the pass it only asks the pass to stop at
// its next progress report.
void CloseOrCancel(HWND hDlg) {
    if (ctx->extracting == 1) {
        ctx->cancelRequested = 1;
        return;
    }
    EndDialog(hDlg, 0);
}

// The icon is placed in pixels, hence MM_TEXT for the drawing and the old mapping mode afterwards.
// BeginPaint and EndPaint also validate the window; without them WM_PAINT would keep coming.
void PaintMinimised(HWND hDlg) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hDlg, &paint);
    i16 mapMode = GetMapMode(dc);
    SendMessage(hDlg, WM_ICONERASEBKGND, dc, 0);
    SetMapMode(dc, MM_TEXT);
    DrawIcon(dc, 0, 0, hIcon);
    SetMapMode(dc, mapMode);
    EndPaint(hDlg, &paint);
}

} // namespace

BOOL SfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        OpenDialog(hDlg);
        return TRUE;
    case WM_COMMAND:
        switch (static_cast<i16>(wParam)) {
        case IDOK:
            return StartExtraction(hDlg);
        case IDCANCEL:
            CloseOrCancel(hDlg);
            return TRUE;
        case IDC_BROWSE:
            if (BrowseForDirectory(hDlg) != 0) {
                SetDlgItemText(hDlg, IDC_DEST_DIR, ctx->outPath);
            }
            return FALSE;
        default:
            return FALSE;
        }
    // A Windows timer repeats, so it is killed at its first tick. The posted IDOK then takes the
    // same path as the button.
    case WM_TIMER:
        KillTimer(hDlg, AUTO_START_TIMER);
        PostMessage(hDlg, WM_COMMAND, static_cast<WPARAM>(IDOK), 0);
        return FALSE;
    case WM_PAINT:
        if (IsIconic(hDlg)) {
            PaintMinimised(hDlg);
        }
        return FALSE;
    // TRUE claims the erasing as done while minimised, since PaintMinimised has the icon
    // background drawn itself.
    case WM_ERASEBKGND:
        return IsIconic(hDlg) ? TRUE : FALSE;
    case WM_QUERYDRAGICON:
        return static_cast<BOOL>(hIcon);
    case WM_CLOSE:
        DestroyIcon(hIcon);
        return FALSE;
    default:
        return FALSE;
    }
}
