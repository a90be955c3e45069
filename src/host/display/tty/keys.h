// The terminal's keys as the window system's input: what curses reports (a character, or a
// function key code) becomes an InputEvent. Escape, Ctrl+C, the mouse and resizing are the
// display's own business and are not handled here.
#pragma once

#include <cwchar>
#include <optional>

#include "user/display.h"

namespace host::tty {

constexpr wint_t CONTROL_C = 0x03;
constexpr wint_t ESCAPE = 0x1B;
constexpr wint_t CONTROL_Z = 0x1A; // raw mode: the key arrives instead of SIGTSTP

// function: ch is a curses KEY_* code; otherwise a character typed.
std::optional<InputEvent> KeyInput(bool function, wint_t ch);
// The key that followed an Escape at once: Alt with a letter or digit (none for anything else).
std::optional<InputEvent> AltInput(wint_t ch);
InputEvent KeyEvent(WPARAM key, bool shift = false);

} // namespace host::tty
