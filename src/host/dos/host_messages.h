// Host messages: what the host knows beside the program's own boxes. The program's boxes say
// what the program knows ("Open Error" and a name); the host remembers the last DOS call that
// failed and why, takes notes of what it did on the program's behalf (device names written to,
// aliases given to new names, names refused), and counts the files the program wrote, so that
// the displays and the launcher can say what really happened.
//
// Displays that can print at once (the script display) print causes and notes as they come;
// the others (terminal, graphical) leave them here and the launcher prints them once the run
// is over and the terminal is back (PrintDeferredMessages).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One failed DOS call.
struct DosFailure {
    std::string function;  // what was done, as a verb phrase: "create", "open", "write", ...
    std::string dosPath;   // the path as the program passed it (ANSI), or its handle's file
    std::string hostPath;  // where that lands on the host; empty when it lands nowhere
    uint16_t dosError = 0; // the DOS error code the call returned
    std::string reason;    // why, in words (UTF-8): "the file is read-only", ...
    std::string shownPath; // the DOS path as DOS writes it ("D:\OUT\A.TXT", ANSI); empty: dosPath
    uint64_t call = 0;     // the number of the call (see BeginDosCall)
    // Fills shownPath, hostPath and reason from a lookup of the path; empty when they are set.
    // Most failures are probes no one reads (a folder that exists, a name that is not there
    // yet), so the lookup is made when the failure is first read, or before the host changes
    // anything that lookup would see (DescribePendingFailure).
    std::function<void(DosFailure&)> describe;
    // "cannot create D:\OUT\A.TXT (out/OUT/A.TXT): the file is read-only", UTF-8.
    std::string Text() const;
};

// Every DOS call (and every global allocation) starts with this: the failure of an earlier call
// no longer belongs to what the program shows next. Returns the new call's number.
uint64_t BeginDosCall();
// Records the failure of the current call (its number is filled in), replacing the one before.
void NoteDosFailure(DosFailure failure);
// The same, filled in place: the record of the current call's failure, emptied, replacing the
// one before (whose strings keep their room: a run meets a failing probe with nearly every
// member).
DosFailure& RecordDosFailure();
// Runs the last failure's pending description now: called before the host changes its files,
// drives or current folders, so that it describes the machine as the failed call saw it.
void DescribePendingFailure();
// The last failure since the start or the last ClearDosFailure, whenever it happened (batch
// mode's error lines); null when there is none. Valid until the next failure or clear.
const DosFailure* LastDosFailure();
// failure.Text().
std::string DescribeDosFailure(const DosFailure& failure);
// The cause of a box shown now: the failure of the latest call, when the latest call failed and
// no box took it yet; none otherwise. Taking it marks it as shown.
std::optional<std::string> TakeCauseForBox();
// Forgets the last failure (the machine is set up; the program starts with a clean slate).
void ClearDosFailure();

// Records the failure of a global allocation beyond the machine's --memory budget.
void NoteMemoryExhausted(uint64_t wanted, uint64_t left, uint64_t budget);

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

// The files the program created, for the launcher's summary: the DOS path (the key, so that a
// file created twice counts once) and the host path. A file deleted again is forgotten.
void CountWrittenFile(const std::string& dosPath, const std::string& hostPath);
void ForgetWrittenFile(const std::string& dosPath);
// "wrote 12 files under ~/.local/share/quorvane/drive_c/WINDOWS/TEMP/APP", one line a folder
// tree, without the program name; none when nothing was written.
std::vector<std::string> WrittenFilesSummary();

// A host path as the user knows it: relative to the current directory, or with the home
// directory as "~", whichever anchor is closer; else absolute.
std::string HostPathForUser(const std::string& hostPath);

// Forgets the failures, notes, kept lines and written files (a fresh machine); listeners and the
// deferred mode stay.
void ResetHostMessages();

} // namespace host
