// The single-line edit control: typing over the selection, Backspace and Delete, the caret keys
// (with Shift extending the selection), ES_UPPERCASE and the typing limit of EM_LIMITTEXT.
// Double-byte characters are kept whole: the caret steps over them and a lead byte waits for
// its trail byte before anything is inserted.
#include "user/window_system.h"

#include <algorithm>

namespace host {
namespace {

uint16_t SelectionStart(const Window& edit) {
    return std::min(edit.edit.anchor, edit.edit.caret);
}
uint16_t SelectionEnd(const Window& edit) {
    return std::max(edit.edit.anchor, edit.edit.caret);
}

uint16_t NextCharacter(const std::string& text, uint16_t at) {
    if (at >= text.size()) {
        return static_cast<uint16_t>(text.size());
    }
    bool pair = dos::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1u < text.size();
    return static_cast<uint16_t>(at + (pair ? 2 : 1));
}

uint16_t PreviousCharacter(const std::string& text, uint16_t at) {
    uint16_t position = 0;
    uint16_t previous = 0;
    while (position < at) {
        previous = position;
        position = NextCharacter(text, position);
    }
    return previous;
}

// Replaces [from, to) with bytes and puts the caret behind them; reports and notifies.
void Replace(Window& edit, uint16_t from, uint16_t to, const std::string& bytes) {
    std::string text = edit.text;
    text.replace(from, static_cast<size_t>(to - from), bytes);
    edit.edit.caret = edit.edit.anchor = static_cast<uint16_t>(from + bytes.size());
    ChangeTextKeepingCaret(edit.hwnd, text);
    NotifyParent(edit, EN_CHANGE);
}

void Type(Window& edit, std::string bytes) {
    if ((edit.style & ES_UPPERCASE) != 0 && bytes.size() == 1 && bytes[0] >= 'a' &&
        bytes[0] <= 'z') {
        bytes[0] = static_cast<char>(bytes[0] - 'a' + 'A');
    }
    uint16_t from = SelectionStart(edit);
    uint16_t to = SelectionEnd(edit);
    size_t length = edit.text.size() - (to - from) + bytes.size();
    if (length > edit.edit.limit) {
        return; // the limit refuses the character (Windows beeps)
    }
    Replace(edit, from, to, bytes);
}

void Erase(Window& edit, bool backward) {
    uint16_t from = SelectionStart(edit);
    uint16_t to = SelectionEnd(edit);
    if (from == to) {
        if (backward) {
            if (from == 0) {
                return;
            }
            from = PreviousCharacter(edit.text, from);
        } else {
            if (to >= edit.text.size()) {
                return;
            }
            to = NextCharacter(edit.text, to);
        }
    }
    Replace(edit, from, to, "");
}

void MoveCaret(Window& edit, uint16_t to) {
    edit.edit.caret = to;
    if (GetKeyState(static_cast<int16_t>(VK_SHIFT)) >= 0) {
        edit.edit.anchor = to;
    }
    NotifyChanged(edit.hwnd);
}

void KeyDown(Window& edit, WPARAM key) {
    const std::string& text = edit.text;
    switch (key) {
    case VK_LEFT:
        MoveCaret(edit, PreviousCharacter(text, edit.edit.caret));
        break;
    case VK_RIGHT:
        MoveCaret(edit, NextCharacter(text, edit.edit.caret));
        break;
    case VK_HOME:
        MoveCaret(edit, 0);
        break;
    case VK_END:
        MoveCaret(edit, static_cast<uint16_t>(text.size()));
        break;
    case VK_DELETE:
        Erase(edit, false);
        break;
    default:
        break;
    }
}

void Char(Window& edit, WPARAM wParam) {
    unsigned char byte = static_cast<unsigned char>(wParam);
    if (edit.edit.pendingLead >= 0) {
        std::string pair{static_cast<char>(edit.edit.pendingLead), static_cast<char>(byte)};
        edit.edit.pendingLead = -1;
        Type(edit, pair);
    } else if (byte == 0x08) {
        Erase(edit, true);
    } else if (byte < 0x20 || byte == 0x7F) {
        return; // Enter, Tab and Escape belong to the dialog
    } else if (dos::IsLeadByte(byte)) {
        edit.edit.pendingLead = byte;
    } else {
        Type(edit, std::string(1, static_cast<char>(byte)));
    }
}

} // namespace

LRESULT EditProc(Window& edit, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_CHAR:
        Char(edit, wParam);
        return 0;
    case WM_KEYDOWN:
        KeyDown(edit, wParam);
        return 0;
    case WM_LBUTTONDOWN:
        SetFocus(edit.hwnd);
        if (Window* self = FindWindow(edit.hwnd); self != nullptr) {
            self->edit.anchor = self->edit.caret = static_cast<uint16_t>(self->text.size());
            NotifyChanged(edit.hwnd);
        }
        return 0;
    case EM_LIMITTEXT:
        edit.edit.limit = wParam == 0 ? EDIT_NO_LIMIT : static_cast<uint16_t>(wParam);
        return 0;
    case EM_GETSEL:
        return MAKELONG(SelectionStart(edit), SelectionEnd(edit));
    case EM_SETSEL: {
        // Windows 3.1: start in the low word, end in the high word; start -1 drops the
        // selection, end -1 means the end of the text.
        uint16_t length = static_cast<uint16_t>(edit.text.size());
        uint16_t start = LOWORD(lParam);
        uint16_t end = HIWORD(lParam);
        if (start == 0xFFFF) {
            edit.edit.anchor = edit.edit.caret;
        } else {
            edit.edit.anchor = std::min(start, length);
            edit.edit.caret = std::min(end, length);
        }
        NotifyChanged(edit.hwnd);
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace host
