// The script display's language: one action a line, '#' comment lines, blank lines ignored.
//
//   answer yes|no|cancel|ok     the button pressed in the next message box
//   type TEXT                   TEXT (the rest of the line, UTF-8) into the focused control
//   key NAME                    Enter, Escape, Tab, Shift+Tab, Up, Down, Left, Right, Home, End,
//                               Backspace, Delete, Space, Alt+X, Shift+Left/Right/Home/End
//   click ID                    clicks control ID of the topmost dialog
//   dblclick ID TEXT            double-clicks item TEXT of list (or combo) box ID
//   close                       Close on the system menu of the topmost dialog
//   wait MS                     MS milliseconds pass without input
//   wait-for ID TEXT            holds the rest back until control ID is set to exactly TEXT
//
// Words are separated by one blank or tab; TEXT is the rest of the line as written, blanks
// included. The actions without TEXT may carry a trailing comment: blanks, then '#'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win16.h"

namespace host {

enum class ActionKind : uint8_t { Answer, Type, Key, Click, DoubleClick, Close, Wait, WaitFor };

struct ScriptAction {
    ActionKind kind = ActionKind::Close;
    int line = 0;       // 1-based line number in the script
    std::string source; // the line as written, for messages
    int16_t answer = 0; // Answer: IDOK, IDYES, IDNO or IDCANCEL
    std::string text;   // Type, DoubleClick, WaitFor: UTF-8 as written
    WPARAM key = 0;     // Key
    bool shift = false;
    bool alt = false;
    int16_t id = 0;  // Click, DoubleClick, WaitFor
    uint32_t ms = 0; // Wait
};

// The actions of a script; false with "line N: ..." in *error for the first line that cannot
// be understood.
bool ParseScript(const std::string& script, std::vector<ScriptAction>* actions, std::string* error);

// The name the transcript and the messages use for a box button ("ok", "yes", ...).
const char* ButtonName(int16_t button);

} // namespace host
