// Static controls and buttons (push buttons, the default push button and check boxes).
#include "user/window_system.h"

namespace host {
namespace {

// The check mark flips before the parent hears BN_CLICKED, so a handler that asks with BM_GETCHECK
// already gets the new state.
void Click(Window& button) {
    if ((button.style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        button.checked = !button.checked;
        NotifyChanged(button.hwnd);
    }
    NotifyParent(button, BN_CLICKED);
}

} // namespace

// The low word of lParam carries the control's handle and the high word the notification code. The
// message is sent, not posted, so the parent has handled it on return.
void NotifyParent(const Window& control, UINT code) {
    HWND parent = control.parent;
    WPARAM id = static_cast<WPARAM>(control.id);
    LPARAM lParam = MAKELONG(control.hwnd, code);
    SendMessage(parent, WM_COMMAND, id, lParam);
}

LRESULT StaticProc(Window&, UINT message, WPARAM, LPARAM) {
    return message == WM_GETDLGCODE ? DLGC_STATIC : 0;
}

LRESULT ButtonProc(Window& button, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        if (!IsPushButton(button)) {
            return DLGC_BUTTON;
        }
        return DLGC_BUTTON |
               ((button.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON
                                                                 : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
        SetFocus(button.hwnd);
        return 0;
    case WM_LBUTTONUP:
        Click(button);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE) {
            button.spacePressed = true;
        }
        return 0;
    case WM_KEYUP:
        // Space clicks on release, and only if its press arrived here too; a key pressed before
        // the focus came to this button does nothing.
        if (wParam == VK_SPACE && button.spacePressed) {
            button.spacePressed = false;
            Click(button);
        }
        return 0;
    case BM_SETSTYLE:
        // The low word of the style is the button's own; lParam asks for a redraw.
        button.style = (button.style & 0xFFFF0000u) | wParam;
        (void)lParam;
        NotifyChanged(button.hwnd);
        return 0;
    case BM_GETCHECK:
        return button.checked ? 1 : 0;
    case BM_SETCHECK:
        // Any nonzero value checks the box, so setting 2 reads back as 1. Unlike Click, this does
        // not notify the parent.
        button.checked = wParam != 0;
        NotifyChanged(button.hwnd);
        return 0;
    default:
        return 0;
    }
}

} // namespace host
