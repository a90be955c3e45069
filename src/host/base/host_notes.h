// Host messages: what the host did on the program's behalf (device names written to, aliases
// given to new names, names refused), and where its messages go. Displays that can print at
// once (the script display) print causes and notes as they come; the others (terminal,
// graphical) leave them here and the launcher prints them once the run is over and the terminal
// is back (PrintDeferredMessages).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace host {

// What the host notes for the user. kind is one word ("device", "alias", "refused", "memory").
struct HostNote {
    std::string kind;
    std::string text; // UTF-8
};
void Note(const std::string& kind, const std::string& utf8Text);
// The notes the dos layer takes; paths are DOS paths in the ANSI code page, names UTF-8.
// "D:\OUT\CON is a device: nothing was written to a file"
void NoteDevice(const std::string& dosPath);
// "new name 'Read Me.txt' in D:\OUT is README~1.TXT on the DOS side"; for a file that took the
// place of one of that name: "replaced 'Read Me.txt' in D:\OUT, README~1.TXT on the DOS side"
void NoteAlias(const std::string& dosDir, const std::string& hostName, const std::string& alias,
               bool replaced = false);
// "refused the name 1:C.TXT: invalid drive"
void NoteRefusedName(const std::string& dosPath, const std::string& why);
// Listeners receive every note as it is taken (the transcript writes them as `note` events);
// each note is taken once. The id removes the listener again.
uint64_t AddNoteListener(std::function<void(const HostNote&)> listener);
void RemoveNoteListener(uint64_t id);

// Where causes and notes go: printed at once on standard error (false, the default) or kept
// for PrintDeferredMessages (true: a display owns the terminal until the run is over).
void SetMessagesDeferred(bool deferred);
bool MessagesDeferred();
// A box and its cause, for the displays that print it after the run.
void KeepBoxCause(const std::string& boxTextUtf8, const std::string& cause);
// Prints what was kept, each line once, and forgets it.
void PrintDeferredMessages();

// A host path as the user knows it: relative to the current directory, or with the home
// directory as "~", whichever anchor is closer; else absolute.
std::string HostPathForUser(const std::string& hostPath);

// Forgets the failures, notes, kept lines and written files (a fresh machine); listeners and the
// deferred mode stay.
void ResetHostMessages();

} // namespace host
