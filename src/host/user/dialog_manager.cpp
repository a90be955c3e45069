// The dialog manager: modal dialogs from templates, the default dialog handling, and the
// keyboard interface of IsDialogMessage (Tab, Shift+Tab, Enter, Escape, arrows, mnemonics).
#include "user/window_system.h"

#include "base/host_notes.h"

#include <cctype>
#include <strings.h>
#include <utility>

namespace host {
namespace {

// The System font's base units: 8 x 16 pixels per 4 x 8 dialog units.
int16_t UnitsToPixelsX(int16_t units) {
    // The product is worked out as int and narrowed afterwards: 50 units give 400 / 4 = 100
    // pixels.
    return static_cast<int16_t>(units * 8 / 4);
}
int16_t UnitsToPixelsY(int16_t units) {
    return static_cast<int16_t>(units * 16 / 8);
}

// Class names match without regard to ASCII case. A null or unknown name becomes a Static, so such
// a control is still created but can never take the focus.
WindowKind KindOfClass(LPCSTR className) {
    if (className == nullptr) {
        return WindowKind::Static;
    }
    if (strcasecmp(className, "edit") == 0) {
        return WindowKind::Edit;
    }
    if (strcasecmp(className, "button") == 0) {
        return WindowKind::Button;
    }
    if (strcasecmp(className, "listbox") == 0) {
        return WindowKind::ListBox;
    }
    if (strcasecmp(className, "combobox") == 0) {
        return WindowKind::ComboBox;
    }
    return WindowKind::Static;
}

// The procedure of each built-in class; the window keeps it, so that sending a message needs no
// knowledge of the classes.
WindowProc ClassProcOf(WindowKind kind) {
    switch (kind) {
    case WindowKind::Dialog:
        return DialogWindowProc;
    case WindowKind::Static:
        return StaticProc;
    case WindowKind::Button:
        return ButtonProc;
    case WindowKind::Edit:
        return EditProc;
    case WindowKind::ListBox:
        return ListBoxProc;
    case WindowKind::ComboBox:
        return ComboBoxProc;
    }
    return StaticProc;
}

// Statics are ruled out here, which is why Tab, the arrows and mnemonics pass over labels even
// when these carry WS_TABSTOP.
bool CanTakeFocus(const Window& control) {
    return control.visible && control.enabled && control.kind != WindowKind::Static;
}

// Returns 0 when no child qualifies; InitialiseDialog passes that on as the wParam of
// WM_INITDIALOG. Each handle in children must have a live entry, as the lookup is dereferenced
// unchecked.
HWND FirstTabStop(const Window& dialog) {
    for (HWND child : dialog.children) {
        const Window& control = *FindWindow(child);
        if ((control.style & WS_TABSTOP) != 0 && CanTakeFocus(control)) {
            return child;
        }
    }
    return 0;
}

// -1 also stands for a focus outside the dialog, so callers passing GetFocus() must handle it.
int IndexOfChild(const Window& dialog, HWND hwnd) {
    for (size_t i = 0; i < dialog.children.size(); ++i) {
        if (dialog.children[i] == hwnd) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Tab and Shift+Tab: the next (previous) tab stop that is visible and enabled, wrapping.
void MoveToTabStop(const Window& dialog, bool backward) {
    int count = static_cast<int>(dialog.children.size());
    int current = IndexOfChild(dialog, GetFocus());
    // The last step comes back to the current control, so a dialog with a single tab stop sets the
    // focus on it again.
    for (int step = 1; step <= count; ++step) {
        // Without a focused child the start lies just outside the list: with 5 children, forward
        // begins at -1 + 1 = 0 and backward at 5 - 1 = 4.
        int start = current < 0 ? (backward ? count : -1) : current;
        // The remainder of a negative number is negative in C++, hence the added count: from 0
        // backward among 5, -1 % 5 is -1, and -1 + 5 gives 4.
        int index = ((start + (backward ? -step : step)) % count + count) % count;
        const Window& control = *FindWindow(dialog.children[static_cast<size_t>(index)]);
        if ((control.style & WS_TABSTOP) != 0 && CanTakeFocus(control)) {
            DialogSetFocus(control.hwnd);
            return;
        }
    }
}

// Arrow keys on a control that does not want them: the next (previous) control of its group.
void MoveInGroup(const Window& dialog, bool backward) {
    int current = IndexOfChild(dialog, GetFocus());
    if (current < 0) {
        return;
    }
    // A group runs from the nearest WS_GROUP control at or before the focus (else the first child)
    // up to the one before the next WS_GROUP. With that style on children 2 and 5 and the focus on
    // 3, first is 2 and last is 4.
    int first = current;
    while (first > 0 &&
           (FindWindow(dialog.children[static_cast<size_t>(first)])->style & WS_GROUP) == 0) {
        --first;
    }
    int last = current;
    int count = static_cast<int>(dialog.children.size());
    while (last + 1 < count &&
           (FindWindow(dialog.children[static_cast<size_t>(last + 1)])->style & WS_GROUP) == 0) {
        ++last;
    }
    int size = last - first + 1;
    // Stopping short of size leaves out the current control, so a group of one does nothing.
    for (int step = 1; step < size; ++step) {
        // The wrap is done on the offset within the group: with first 2 and size 3, going back
        // from child 2 gives offset -1, which becomes 2, so child 4.
        int offset = ((current - first + (backward ? -step : step)) % size + size) % size;
        const Window& control = *FindWindow(dialog.children[static_cast<size_t>(first + offset)]);
        if (CanTakeFocus(control)) {
            DialogSetFocus(control.hwnd);
            return;
        }
    }
}

// The dialog gets the message a click on the button would cause: the id in wParam, the control's
// handle in the low word of lParam and the notification code in the high word.
void SendCommand(HWND dialog, int16_t id, HWND control) {
    SendMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), MAKELONG(control, BN_CLICKED));
}

// Enter: the focused push button, else the dialog's default button; nothing when it is disabled.
void PressDefault(const Window& dialog) {
    Window* focused = FindWindow(GetFocus());
    int16_t id = dialog.defId;
    // A focused check box, edit or list does not count, so Enter there goes to the default button.
    // The parent test keeps out a focus that lies in another dialog.
    if (focused != nullptr && focused->parent == dialog.hwnd && IsPushButton(*focused)) {
        id = focused->id;
    }
    // An id without a control is still sent, with 0 as the handle; only an existing, disabled
    // button stops the command.
    HWND button = GetDlgItem(dialog.hwnd, id);
    if (button != 0 && !IsWindowEnabled(button)) {
        return;
    }
    SendCommand(dialog.hwnd, id, button);
}

// Escape: IDCANCEL, unless there is a Cancel button and it is disabled.
void PressCancel(const Window& dialog) {
    HWND button = GetDlgItem(dialog.hwnd, IDCANCEL);
    if (button != 0 && !IsWindowEnabled(button)) {
        return;
    }
    SendCommand(dialog.hwnd, IDCANCEL, button);
}

// A mnemonic letter: a static passes the focus to the next control that can take it, a button
// is clicked. The search starts behind the focus, as Windows does.
bool PressMnemonic(const Window& dialog, char letter) {
    // MnemonicOf returns upper case, so the letter is raised to match. The cast to unsigned char
    // keeps the argument in the range toupper accepts.
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    int count = static_cast<int>(dialog.children.size());
    int current = IndexOfChild(dialog, GetFocus());
    for (int step = 1; step <= count; ++step) {
        // The focused control is tried last. With no focused child the search begins at -1 + 1 =
        // 0.
        int index = ((current < 0 ? -1 : current) + step) % count;
        const Window& control = *FindWindow(dialog.children[static_cast<size_t>(index)]);
        if (!control.visible || !control.enabled ||
            (control.kind != WindowKind::Static && control.kind != WindowKind::Button)) {
            continue;
        }
        // SS_NOPREFIX is a static style; the same bit on a button belongs to the button styles, so
        // it is heeded for statics only.
        if (MnemonicOf(control.text, (control.style & SS_NOPREFIX) != 0 &&
                                         control.kind == WindowKind::Static) != letter) {
            continue;
        }
        if (control.kind == WindowKind::Button) {
            // The handle is copied because the first message can run other code, after which the
            // reference to the control should not be relied on.
            HWND hwnd = control.hwnd;
            // A press and a release at (1, 1), just inside the button, make one complete click.
            SendMessage(hwnd, WM_LBUTTONDOWN, 0, MAKELONG(1, 1));
            SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELONG(1, 1));
            return true;
        }
        // This search does not wrap, so a label has to stand before its control in the template.
        // The key counts as used even when no control behind the label can take the focus.
        for (int next = index + 1; next < count; ++next) {
            const Window& target = *FindWindow(dialog.children[static_cast<size_t>(next)]);
            if (CanTakeFocus(target)) {
                DialogSetFocus(target.hwnd);
                break;
            }
        }
        return true;
    }
    return false;
}

} // namespace

// Gives the letter in upper case, or 0 for a text without a mnemonic, which no letter or digit
// equals.
char MnemonicOf(const std::string& text, bool noPrefix) {
    DisplayLabel label = LabelForDisplay(text, noPrefix);
    if (label.mnemonic < 0) {
        return 0;
    }
    return static_cast<char>(
        std::toupper(static_cast<unsigned char>(label.text[static_cast<size_t>(label.mnemonic)])));
}

// One pass drops the marks and notes the offset in the text built so far, not in the source.
// "E&xit" gives "Exit" with mnemonic 1; "&Yes && No" gives "Yes & No" with 0. The first mark wins,
// and later ones are only removed.
DisplayLabel LabelForDisplay(const std::string& text, bool noPrefix) {
    DisplayLabel label;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char byte = static_cast<unsigned char>(text[i]);
        bool hasNext = i + 1 < text.size();
        // A double-byte character is copied as a pair, so that its second byte is never read as a
        // mark or as another lead byte.
        if (dos::IsLeadByte(byte) && hasNext) {
            label.text += text.substr(i, 2);
            ++i;
        } else if (byte == '&' && !noPrefix && hasNext) {
            // Both characters of "&&" are consumed here, else the second would mark the next
            // letter. A '&' at the very end of the text has no letter to mark and is kept by the
            // last branch.
            if (text[i + 1] == '&') {
                label.text += '&';
                ++i;
            } else if (label.mnemonic < 0) {
                label.mnemonic = static_cast<int>(label.text.size());
            }
        } else if (byte == 0x1E) {
            // An empty group, 0x1E directly followed by 0x1F, sets no mnemonic. These marks are
            // removed whatever noPrefix says.
            if (hasNext && text[i + 1] != 0x1F && label.mnemonic < 0) {
                label.mnemonic = static_cast<int>(label.text.size());
            }
        } else if (byte != 0x1F) {
            label.text += static_cast<char>(byte);
        }
    }
    return label;
}

// The program's procedure sees each message first, and DefDlgProc gets what it leaves with FALSE.
// A dialog without a procedure goes straight to the default handling.
LRESULT DialogWindowProc(Window& dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = dialog.hwnd;
    BOOL handled = dialog.proc ? dialog.proc(hwnd, message, wParam, lParam) : FALSE;
    // FALSE is an answer here, not a refusal: it tells InitialiseDialog that the procedure chose
    // the focus itself, so it must not be replaced by the default handling's result.
    if (message == WM_INITDIALOG) {
        return handled;
    }
    if (handled != FALSE) {
        return handled;
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

namespace {

// The dialog's window on the screen: the template's place relative to its owner's client area.
RECT DialogRect(const DLGDEF& dialogTemplate, HWND owner) {
    // Without an owner dialog the origin stays 0, 0 and the template's place is a screen position.
    // With an owner at 100, 50 the client area starts at 108, 74, so a template at 10, 10 lands at
    // 128, 94.
    int16_t originX = 0;
    int16_t originY = 0;
    if (Window* ownerDialog = DialogOf(owner); ownerDialog != nullptr) {
        originX = static_cast<int16_t>(ownerDialog->rect.left + DIALOG_FRAME_X);
        originY = static_cast<int16_t>(ownerDialog->rect.top + DIALOG_FRAME_Y + CAPTION_HEIGHT);
    }
    int16_t left = static_cast<int16_t>(originX + UnitsToPixelsX(dialogTemplate.x));
    int16_t top = static_cast<int16_t>(originY + UnitsToPixelsY(dialogTemplate.y));
    // The template gives the client size, so the frame is added on both sides and the caption
    // once: 100 x 50 units make 200 + 16 = 216 by 100 + 16 + 16 = 132 pixels.
    return {left, top,
            static_cast<int16_t>(left + UnitsToPixelsX(dialogTemplate.cx) + 2 * DIALOG_FRAME_X),
            static_cast<int16_t>(top + UnitsToPixelsY(dialogTemplate.cy) + 2 * DIALOG_FRAME_Y +
                                 CAPTION_HEIGHT)};
}

// One control of the template, added to the dialog in template order; false when no handle is
// left for it.
bool AddControl(HWND hwnd, const DLGITEMDEF& item) {
    const WindowKind kind = KindOfClass(item.className);
    Window* created = CreateWindowEntry(kind, ClassProcOf(kind));
    if (created == nullptr) {
        return false;
    }
    Window& control = *created;
    control.parent = hwnd;
    control.id = item.id;
    control.style = item.style;
    control.visible = (item.style & WS_VISIBLE) != 0;
    control.enabled = (item.style & WS_DISABLED) == 0;
    // Relative to the dialog's client area, so the frame and caption play no part here.
    control.rect = {UnitsToPixelsX(item.x), UnitsToPixelsY(item.y),
                    static_cast<int16_t>(UnitsToPixelsX(item.x) + UnitsToPixelsX(item.cx)),
                    static_cast<int16_t>(UnitsToPixelsY(item.y) + UnitsToPixelsY(item.cy))};
    // Looked up by handle after the control was created, so no reference to the dialog is held
    // across CreateWindowEntry.
    Window& holder = *FindWindow(hwnd);
    holder.children.push_back(control.hwnd);
    holder.childById.emplace(control.id, control.hwnd);
    // List and combo boxes are left without the template's text, since what a combo box shows as
    // its text is its selected item.
    if (control.kind != WindowKind::ListBox && control.kind != WindowKind::ComboBox) {
        SetText(control.hwnd, item.text != nullptr ? item.text : "");
    }
    return true;
}

// WM_INITDIALOG, with the focus on the first tab stop unless the procedure set it itself; then
// the dialog is visible.
void InitialiseDialog(HWND hwnd, LPARAM init) {
    HWND firstStop = FirstTabStop(*FindWindow(hwnd));
    // The first tab stop is looked up again after the message, as the procedure may have hidden,
    // disabled or removed it meanwhile.
    if (SendMessage(hwnd, WM_INITDIALOG, firstStop, init) != FALSE &&
        FindWindow(firstStop) != nullptr && CanTakeFocus(*FindWindow(firstStop))) {
        DialogSetFocus(firstStop);
    }
    Window* self = FindWindow(hwnd);
    self->visible = true;
    self->needsPaint = true;
    self->needsErase = true;
}

// The modal loop: every message of the task until EndDialog, with the dialog's keys first.
void RunMessageLoop(HWND hwnd) {
    // The flag is read through the handle on each turn. EndDialog only sets it, so the message
    // that called it is finished before the loop ends.
    while (!FindWindow(hwnd)->ended) {
        MSG msg;
        // The window filter is 0, so messages for other windows of the task are fetched here as
        // well.
        GetMessage(&msg, 0, 0, 0);
        // TRUE means that the message has already been dealt with, dispatching included; doing it
        // again here would deliver it twice.
        if (IsDialogMessage(hwnd, &msg) == FALSE) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

} // namespace

std::vector<DialogView> RegisteredDialogViews() {
    std::vector<DialogView> views;
    for (const DLGDEF* dialogTemplate : RegisteredDialogTemplates()) {
        DialogView view;
        // A std::string must not be built from a null pointer, so a missing name or caption
        // becomes an empty text.
        view.templateName = dialogTemplate->name != nullptr ? dialogTemplate->name : "";
        view.caption = dialogTemplate->caption != nullptr ? dialogTemplate->caption : "";
        view.rect = DialogRect(*dialogTemplate, 0);
        views.push_back(std::move(view));
    }
    return views;
}

// Makes the dialog and its controls without showing them or sending WM_INITDIALOG, so that a
// display can still refuse the dialog. Returns 0 when no entry can be made; otherwise the caller
// must run the dialog or destroy it.
HWND CreateDialogWindows(const DLGDEF& dialogTemplate, HWND owner, DialogProc proc) {
    Window* created = CreateWindowEntry(WindowKind::Dialog, ClassProcOf(WindowKind::Dialog));
    if (created == nullptr) {
        return 0;
    }
    Window& dialog = *created;
    HWND hwnd = dialog.hwnd;
    dialog.templateName = dialogTemplate.name != nullptr ? dialogTemplate.name : "";
    dialog.style = dialogTemplate.style;
    dialog.text = dialogTemplate.caption != nullptr ? dialogTemplate.caption : "";
    dialog.owner = owner;
    dialog.proc = std::move(proc);
    dialog.rect = DialogRect(dialogTemplate, owner);
    bool haveDefault = false;
    for (WORD i = 0; i < dialogTemplate.itemCount; ++i) {
        const DLGITEMDEF& item = dialogTemplate.items[i];
        if (!AddControl(hwnd, item)) {
            // A dialog that lacks some of its controls is not kept: one failure gives up the whole
            // dialog.
            DestroyWindowEntry(hwnd);
            return 0;
        }
        // The first default push button in template order supplies defId, which PressDefault uses.
        // The mask is needed because the style also carries bits other than the button type.
        if (!haveDefault && KindOfClass(item.className) == WindowKind::Button &&
            (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            FindWindow(hwnd)->defId = item.id;
            haveDefault = true;
        }
    }
    return hwnd;
}

// Runs a dialog from CreateDialogWindows to its end and destroys it, so hwnd is dead on return.
// The result is the one given to EndDialog.
int16_t RunCreatedDialog(HWND hwnd, HWND owner, LPARAM init) {
    HWND previousFocus = GetFocus();
    bool ownerWasEnabled = false;
    if (owner != 0 && FindWindow(owner) != nullptr) {
        // EnableWindow tells whether the window was disabled before, so FALSE means it was
        // enabled. An owner that was already disabled therefore stays so afterwards.
        ownerWasEnabled = EnableWindow(owner, FALSE) == FALSE;
    }
    InitialiseDialog(hwnd, init);
    // A procedure may call EndDialog during WM_INITDIALOG. The loop and DialogShown are then
    // skipped, but the clean-up and DialogEnded still follow.
    if (!FindWindow(hwnd)->ended) {
        FindWindow(hwnd)->shown = true;
        CurrentDisplay().DialogShown(*ViewDialog(hwnd));
        RunMessageLoop(hwnd);
    }
    Window* self = FindWindow(hwnd);
    // The result and the name are copied while the entry exists; both are needed after it has been
    // destroyed.
    int16_t result = self->result;
    self->shown = false;
    std::string name = self->templateName;
    SendMessage(hwnd, WM_DESTROY, 0, 0);
    RemoveTimersOf(hwnd);
    // The owner is enabled before the focus goes back, since the control that had it usually lies
    // in that owner.
    if (ownerWasEnabled) {
        EnableWindow(owner, TRUE);
    }
    DestroyWindowEntry(hwnd);
    // The window that had the focus may have gone while the dialog ran.
    if (FindWindow(previousFocus) != nullptr) {
        SetFocus(previousFocus);
    }
    CurrentDisplay().DialogEnded(name, hwnd, result);
    return result;
}

// The display may be unable to make the dialog's window: the dialog then fails as one whose
// template is missing, and the host says why.
int16_t RunModalDialog(const DLGDEF& dialogTemplate, HWND owner, DialogProc proc, LPARAM init) {
    HWND hwnd = CreateDialogWindows(dialogTemplate, owner, std::move(proc));
    if (hwnd == 0) {
        return -1;
    }
    std::string why;
    if (!CurrentDisplay().PrepareDialog(*ViewDialog(hwnd), &why)) {
        // The note reads the template's name from the entry, so it has to come before the entry is
        // destroyed.
        Note("window", "cannot create the dialog " + FindWindow(hwnd)->templateName + ": " + why);
        DestroyWindowEntry(hwnd);
        return -1;
    }
    return RunCreatedDialog(hwnd, owner, init);
}

} // namespace host

using host::FindWindow;
using host::Window;

// -1 when the template is missing.
int16_t DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND hwndParent, DLGPROC dialogFunc) {
    const DLGDEF* dialogTemplate = host::FindDialogTemplate(hInstance, templateName);
    if (dialogTemplate == nullptr) {
        return -1;
    }
    // A null function leaves proc empty, which DialogWindowProc tests before calling it.
    host::DialogProc proc;
    if (dialogFunc != nullptr) {
        proc = dialogFunc;
    }
    return host::RunModalDialog(*dialogTemplate, hwndParent, std::move(proc), 0);
}

// The modal loop ends once the current message has been handled.
BOOL EndDialog(HWND hDlg, int16_t result) {
    Window* dialog = FindWindow(hDlg);
    // A control's handle is refused, as only dialogs have a modal loop to end.
    if (dialog == nullptr || dialog->kind != host::WindowKind::Dialog) {
        return FALSE;
    }
    // Nothing is destroyed here, so the handler may go on using the dialog after this call. A
    // second call before the loop ends replaces the result.
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

// WM_CLOSE becomes IDCANCEL (unless the Cancel button is disabled); the system menu's Close,
// Minimize and Restore; painting validates; the background counts as erased.
LRESULT DefDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    Window* dialog = FindWindow(hDlg);
    if (dialog == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(hDlg, IDCANCEL);
        if (cancel == 0 || IsWindowEnabled(cancel)) {
            // Posted rather than sent, so the command arrives as a message of its own after
            // WM_CLOSE has returned. A dialog without a Cancel button gets it too, with 0 as the
            // handle.
            PostMessage(hDlg, WM_COMMAND, static_cast<WPARAM>(IDCANCEL),
                        MAKELONG(cancel, BN_CLICKED));
        }
        return 0;
    }
    case WM_SYSCOMMAND:
        if (wParam == SC_CLOSE) {
            // Sent through the window, not handled directly, so the program's procedure can take
            // WM_CLOSE first.
            SendMessage(hDlg, WM_CLOSE, 0, 0);
        } else if (wParam == SC_MINIMIZE || wParam == SC_RESTORE) {
            dialog->iconic = wParam == SC_MINIMIZE;
            InvalidateRect(hDlg, nullptr, TRUE);
            host::NotifyChanged(hDlg);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hDlg, &paint);
        EndPaint(hDlg, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

// Takes every message for the dialog or its controls: the navigation keys are handled here,
// everything else is translated and dispatched.
BOOL IsDialogMessage(HWND hDlg, MSG* msg) {
    Window* dialog = FindWindow(hDlg);
    // FALSE leaves the message to the caller, which then has to translate and dispatch it.
    if (dialog == nullptr || msg == nullptr ||
        (msg->hwnd != hDlg && !host::IsDialogChild(msg->hwnd, hDlg))) {
        return FALSE;
    }
    // The control says which keys it wants for itself. The dialog window is not asked; its code 0
    // claims nothing, so all navigation keys work there.
    LRESULT code = msg->hwnd != hDlg ? SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0) : 0;
    switch (msg->message) {
    case WM_KEYDOWN:
        // Such a control receives even Enter and Escape, through the dispatch at the end.
        if ((code & DLGC_WANTALLKEYS) != 0) {
            break;
        }
        switch (msg->wParam) {
        case VK_TAB:
            if ((code & DLGC_WANTTAB) == 0) {
                // A negative key state has the high bit set, which means that Shift is down.
                host::MoveToTabStop(*dialog, GetKeyState(static_cast<int16_t>(VK_SHIFT)) < 0);
                return TRUE;
            }
            break;
        case VK_RETURN:
            host::PressDefault(*dialog);
            // The key is used up even when a disabled button kept PressDefault from sending a
            // command.
            return TRUE;
        case VK_ESCAPE:
            host::PressCancel(*dialog);
            return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            if ((code & DLGC_WANTARROWS) == 0) {
                host::MoveInGroup(*dialog, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
                return TRUE;
            }
            break;
        default:
            break;
        }
        break;
    case WM_SYSKEYDOWN:
        // The bound is tested first, so isalnum gets a value in its range. The virtual-key codes
        // of letters and digits equal their upper-case ASCII codes, so the code can serve as the
        // letter.
        if (msg->wParam < 0x80 && std::isalnum(static_cast<int>(msg->wParam)) &&
            host::PressMnemonic(*dialog, static_cast<char>(msg->wParam))) {
            return TRUE;
        }
        break;
    case WM_CHAR:
        // A control that takes no characters lets a plain letter act as a mnemonic.
        if ((code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) == 0 && msg->wParam < 0x80 &&
            std::isalnum(static_cast<int>(msg->wParam)) &&
            host::PressMnemonic(*dialog, static_cast<char>(msg->wParam))) {
            return TRUE;
        }
        break;
    default:
        break;
    }
    // Keys that were not used above and every other message go their normal way here; TRUE then
    // keeps the caller from dispatching them again.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
