// What the host notices on the program's behalf and the user may want to know beside the
// program's own messages: a device name written to, an alias given to a new name, a name DOS
// refuses. The host says it through one hook; whoever shows the run (a display, the transcript)
// sets the handler. Without a handler a note goes nowhere.
#pragma once

#include <functional>
#include <string>

namespace host {

// The text is UTF-8 and one line ("D:\OUT\CON.TXT names the device CON: ...").
using NoteHandler = std::function<void(const std::string& text)>;

// Replaces the handler (an empty one drops notes again); returns the previous one.
NoteHandler SetNoteHandler(NoteHandler handler);
// Passes the text to the handler, if there is one.
void NoteEvent(const std::string& text);

} // namespace host
