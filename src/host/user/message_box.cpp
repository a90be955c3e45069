// Message boxes: the display shows them and returns the button; the owner's dialog is disabled
// meanwhile, so that no input reaches it.
#include "user/box_cause.h"
#include "user/window_system.h"

#include <algorithm>

namespace {

std::vector<int16_t> ButtonsOf(UINT style) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

} // namespace

// A null caption is "Error", as on Windows; the answer is one of the box's buttons, or 0 when the
// display cannot show the box.
int16_t MessageBox(HWND hwndOwner, LPCSTR text, LPCSTR caption, UINT style) {
    host::MessageBoxView box;
    host::Window* dialog = host::DialogOf(hwndOwner);
    box.owner = hwndOwner;
    if (dialog != nullptr) {
        box.ownerTemplate = dialog->templateName;
    }
    box.style = style;
    box.caption = caption != nullptr ? caption : "Error";
    box.text = text != nullptr ? text : "";
    box.buttons = ButtonsOf(style);
    size_t defaultIndex = (style & MB_DEFMASK) >> 8;
    box.defaultButton = box.buttons[defaultIndex < box.buttons.size() ? defaultIndex : 0];
    box.cause = host::CauseForErrorBox(box);

    HWND disabled = 0;
    if (dialog != nullptr && dialog->enabled) {
        disabled = dialog->hwnd;
        EnableWindow(disabled, FALSE);
    }
    int16_t answer = host::CurrentDisplay().RunMessageBox(box);
    if (answer != 0 &&
        std::find(box.buttons.begin(), box.buttons.end(), answer) == box.buttons.end()) {
        answer = box.defaultButton;
    }
    if (disabled != 0 && host::FindWindow(disabled) != nullptr) {
        EnableWindow(disabled, TRUE);
    }
    return answer;
}
