// The common file-open dialog: its window from the program's template, the directory list
// ("[..]" and the subdirectories, sorted), the drive list and the current-directory line, moving
// through the machine's directories and drives as the user does, the program's hook called for
// every message, and the current directories restored for OFN_NOCHANGEDIR.
#include "int21.h"
#include "kernel/machine.h"
#include "user/window_system.h"

#include <cctype>
#include <cstring>
#include <map>

namespace host {
namespace {

constexpr int16_t ID_CURRENT_DIR = stc1;
constexpr int16_t ID_DIRECTORIES = lst2;
constexpr int16_t ID_DRIVES = cmb2;
constexpr int16_t ID_HELP = psh15;
constexpr int16_t ID_READ_ONLY = chx1;

uint8_t DriveNumber(char letter) {
    return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(letter)) - 'A');
}

std::string CurrentDirectoryText() {
    uint8_t drive = Int21GetCurrentDrive();
    char path[64] = {};
    if (Int21GetCurrentDirectory(0, path) != 0) {
        path[0] = '\0';
    }
    path[sizeof path - 1] = '\0';
    return std::string(1, static_cast<char>('A' + drive)) + ":\\" + path;
}

void FillDirectoryList(HWND dialog) {
    HWND list = GetDlgItem(dialog, ID_DIRECTORIES);
    ListReset(list);
    DosFindData found{};
    for (uint16_t status = Int21FindFirst("*.*", DOS_ATTR_DIRECTORY, &found); status == 0;
         status = Int21FindNext(&found)) {
        found.name[sizeof found.name - 1] = '\0';
        if ((found.attributes & DOS_ATTR_DIRECTORY) == 0 || std::strcmp(found.name, ".") == 0) {
            continue;
        }
        ListAddString(list, std::string("[") + found.name + "]");
    }
}

void FillDriveList(HWND dialog) {
    HWND drives = GetDlgItem(dialog, ID_DRIVES);
    ListReset(drives);
    for (char letter : MountedDrives()) {
        ListAddString(
            drives,
            std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))) +
                ":");
    }
    std::string current(1, static_cast<char>('a' + Int21GetCurrentDrive()));
    ListSetSelection(drives, ListFind(drives, current + ":"));
}

void Refill(HWND dialog) {
    SetDlgItemText(dialog, ID_CURRENT_DIR, CurrentDirectoryText().c_str());
    FillDirectoryList(dialog);
    FillDriveList(dialog);
}

void EnterSelectedDirectory(HWND dialog) {
    std::optional<std::string> item = ListSelectedText(GetDlgItem(dialog, ID_DIRECTORIES));
    if (!item || item->size() < 3) {
        return;
    }
    std::string name = item->substr(1, item->size() - 2);
    Int21ChangeDirectory(name.c_str());
    Refill(dialog);
}

void ChangeToSelectedDrive(HWND dialog) {
    std::optional<std::string> item = ListSelectedText(GetDlgItem(dialog, ID_DRIVES));
    if (item && !item->empty()) {
        Int21SetCurrentDrive(DriveNumber((*item)[0]));
    }
    Refill(dialog);
}

BOOL FileDialogProc(const OPENFILENAME& request, HWND dialog, UINT message, WPARAM wParam,
                    LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        SetWindowText(dialog, request.lpstrTitle != nullptr ? request.lpstrTitle : "Open");
        if ((request.Flags & OFN_SHOWHELP) == 0) {
            ShowWindow(GetDlgItem(dialog, ID_HELP), SW_HIDE);
        }
        if ((request.Flags & OFN_HIDEREADONLY) != 0) {
            ShowWindow(GetDlgItem(dialog, ID_READ_ONLY), SW_HIDE);
        }
        Refill(dialog);
        return TRUE;
    case WM_COMMAND: {
        int16_t id = static_cast<int16_t>(wParam);
        UINT code = HIWORD(lParam);
        if (id == IDOK) {
            // OK on one of the lists opens what is selected there; the file name box, the only
            // other thing OK could take, is hidden and empty in the program's template.
            HWND focus = GetFocus();
            if (focus != 0 && focus == GetDlgItem(dialog, ID_DIRECTORIES)) {
                EnterSelectedDirectory(dialog);
            } else if (focus != 0 && focus == GetDlgItem(dialog, ID_DRIVES)) {
                ChangeToSelectedDrive(dialog);
            }
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (id == IDABORT) {
            EndDialog(dialog, 1); // the hook's way of ending the dialog with success
            return TRUE;
        }
        if (id == ID_DIRECTORIES && code == LBN_DBLCLK) {
            EnterSelectedDirectory(dialog);
            return TRUE;
        }
        if (id == ID_DRIVES && code == CBN_SELCHANGE) {
            ChangeToSelectedDrive(dialog);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// The current drive and every drive's current directory, to put back afterwards.
struct SavedDirectories {
    uint8_t drive = 0;
    std::map<char, std::string> directories;
};

SavedDirectories SaveDirectories() {
    SavedDirectories saved;
    saved.drive = Int21GetCurrentDrive();
    for (char letter : MountedDrives()) {
        char path[64] = {};
        if (Int21GetCurrentDirectory(static_cast<uint8_t>(DriveNumber(letter) + 1), path) == 0) {
            path[sizeof path - 1] = '\0';
            saved.directories[letter] = path;
        }
    }
    return saved;
}

void RestoreDirectories(const SavedDirectories& saved) {
    for (const auto& [letter, path] : saved.directories) {
        std::string full = std::string(1, letter) + ":\\" + path;
        Int21ChangeDirectory(full.c_str());
    }
    Int21SetCurrentDrive(saved.drive);
}

} // namespace
} // namespace host

// Only the program's own template is offered (OFN_ENABLETEMPLATE): without one, or with a
// template the instance lacks, the call fails with 0. No file name is ever chosen here: the
// dialog succeeds only when it receives WM_COMMAND IDABORT (the program's hook posts it).
BOOL GetOpenFileName(OPENFILENAME* ofn) {
    if (ofn == nullptr ||
        (ofn->lStructSize != OPENFILENAME_SIZE_WIN31 && ofn->lStructSize != sizeof(OPENFILENAME)) ||
        (ofn->Flags & OFN_ENABLETEMPLATE) == 0) {
        return FALSE;
    }
    const DLGDEF* dialogTemplate = host::FindDialogTemplate(ofn->hInstance, ofn->lpTemplateName);
    if (dialogTemplate == nullptr) {
        return FALSE;
    }
    host::SavedDirectories saved = host::SaveDirectories();
    const OPENFILENAME request = *ofn;
    HOOKPROC16 hook = (request.Flags & OFN_ENABLEHOOK) != 0 ? request.lpfnHook : nullptr;
    host::DialogProc proc = [request, hook](HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam) -> BOOL {
        if (message == WM_INITDIALOG) {
            BOOL result = host::FileDialogProc(request, dialog, message, wParam, lParam);
            if (hook != nullptr) {
                hook(dialog, message, wParam, 0); // the request's address does not fit lParam
            }
            return result;
        }
        if (hook != nullptr && hook(dialog, message, wParam, lParam) != 0) {
            return TRUE;
        }
        return host::FileDialogProc(request, dialog, message, wParam, lParam);
    };
    int16_t result = host::RunModalDialog(*dialogTemplate, request.hwndOwner, std::move(proc), 0);
    if ((request.Flags & OFN_NOCHANGEDIR) != 0) {
        host::RestoreDirectories(saved);
    }
    return result > 0 ? TRUE : FALSE;
}
