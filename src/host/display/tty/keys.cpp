/*
 * Translates what curses reads from the keyboard into input events. KeyInput handles plain and
 * function keys, AltInput the character typed together with Alt; both return nothing for keys that
 * have no meaning here.
 */
#include "display/tty/keys.h"

#include <curses.h>

#include "base/code_page.h"
#include "display/tty/glyphs.h"
#include "kernel/machine.h"

namespace host::tty {

InputEvent KeyEvent(WPARAM key, bool shift) {
    InputEvent input;
    input.kind = InputKind::Key;
    input.key = key;
    input.shift = shift;
    return input;
}

std::optional<InputEvent> KeyInput(bool function, wint_t ch) {
    // Curses key codes are plain numbers that can equal those of real characters, so the flag has
    // to decide before ch is looked at.
    if (function) {
        switch (ch) {
        case KEY_BTAB:
            return KeyEvent(VK_TAB, true);
        case KEY_ENTER:
            return KeyEvent(VK_RETURN);
        case KEY_UP:
            return KeyEvent(VK_UP);
        case KEY_DOWN:
            return KeyEvent(VK_DOWN);
        case KEY_LEFT:
            return KeyEvent(VK_LEFT);
        case KEY_RIGHT:
            return KeyEvent(VK_RIGHT);
        case KEY_HOME:
            return KeyEvent(VK_HOME);
        case KEY_END:
            return KeyEvent(VK_END);
        case KEY_SR:
            return KeyEvent(VK_UP, true);
        case KEY_SF:
            return KeyEvent(VK_DOWN, true);
        case KEY_SLEFT:
            return KeyEvent(VK_LEFT, true);
        case KEY_SRIGHT:
            return KeyEvent(VK_RIGHT, true);
        case KEY_SHOME:
            return KeyEvent(VK_HOME, true);
        case KEY_SEND:
            return KeyEvent(VK_END, true);
        case KEY_BACKSPACE:
            return KeyEvent(VK_BACK);
        case KEY_DC:
            return KeyEvent(VK_DELETE);
        default:
            return std::nullopt;
        }
    }
    switch (ch) {
    case L'\t':
        return KeyEvent(VK_TAB);
    case L'\r':
    case L'\n':
        return KeyEvent(VK_RETURN);
    // Terminals differ in which of these two codes the Backspace key sends.
    case 0x08:
    case 0x7F:
        return KeyEvent(VK_BACK);
    // Space goes out as a key, not as text, unlike the other printable characters.
    case L' ':
        return KeyEvent(VK_SPACE);
    default:
        break;
    }
    if (ch < 0x20 || (ch >= 0x80 && ch < 0xA0)) {
        return std::nullopt; // other control characters mean nothing here
    }
    InputEvent input;
    input.kind = InputKind::Text;
    // The program works on ANSI text, so the character goes through UTF-8 into the code page.
    input.text = Utf8ToAnsi(WideToUtf8(static_cast<wchar_t>(ch)));
    return input;
}

std::optional<InputEvent> AltInput(wint_t ch) {
    bool letter = (ch >= L'a' && ch <= L'z') || (ch >= L'A' && ch <= L'Z');
    bool digit = ch >= L'0' && ch <= L'9';
    if (!letter && !digit) {
        return std::nullopt;
    }
    InputEvent input;
    input.kind = InputKind::Key;
    // Letters are sent in upper case, as virtual key codes are: 'x' and 'X' both give 'X', and
    // shift stays unset. Digits keep their own code.
    input.key = static_cast<WPARAM>(ch >= L'a' && ch <= L'z' ? ch - L'a' + L'A' : ch);
    input.alt = true;
    return input;
}

} // namespace host::tty
