// The directory browser: the common file-open dialog with the program's GetDirDialog template,
// whose hook takes the dialog's current directory as the answer when the OK button is pressed.
#include "ui/browser.h"

#include "base/controls.h"
#include "platform/files.h"

namespace {

constexpr DWORD BROWSER_FILE_BUFFER_SIZE = 80;
constexpr char BROWSER_TITLE[] = "Browse       ";
constexpr char BROWSER_TEMPLATE[] = "GetDirDialog";
constexpr DWORD BROWSER_FLAGS =
    OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_PATHMUSTEXIST;
static_assert(BROWSER_FLAGS == 0x86C);

} // namespace

i16 BrowseForDirectory(HWND owner) {
    OPENFILENAME request = {};
    ctx->msgBuf[0] = '\0';
    request.lStructSize = OPENFILENAME_SIZE_WIN31;
    request.hwndOwner = owner;
    request.hInstance = hInstance;
    request.lpstrFile = ctx->msgBuf;
    request.nMaxFile = BROWSER_FILE_BUFFER_SIZE;
    request.lpstrTitle = BROWSER_TITLE;
    request.Flags = BROWSER_FLAGS;
    FARPROC hook = MakeProcInstance(reinterpret_cast<FARPROC>(GETDIRDLGHOOKPROC), hInstance);
    request.lpfnHook = reinterpret_cast<HOOKPROC16>(hook);
    request.lpTemplateName = BROWSER_TEMPLATE;
    i16 result = GetOpenFileName(&request);
    FreeProcInstance(hook);
    return result;
}

// OK on the directory or drive list is left to the common dialog, which opens the selection;
// OK anywhere else takes the current directory and ends the dialog through IDABORT.
UINT GETDIRDLGHOOKPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND || wParam != static_cast<WPARAM>(IDOK)) {
        return FALSE;
    }
    i16 focusId = GetDlgCtrlID(GetFocus());
    if (focusId == IDC_BROWSER_DIRS || focusId == IDC_BROWSER_DRIVES) {
        return FALSE;
    }
    GetCurrentDir(ctx->outPath, DEST_DIR_SIZE);
    PostMessage(hDlg, WM_COMMAND, static_cast<WPARAM>(IDABORT), 1);
    return FALSE;
}
