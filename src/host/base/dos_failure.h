// The last DOS call that failed: what was done, on which DOS and host path, and why in the
// host's words. The program's boxes say what the program knows ("Open Error" and a name); the
// displays put this cause beside them (the transcript's `cause`, a line on standard error).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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
// Forgets the failure and the count of calls (a fresh machine).
void ResetDosFailures();

} // namespace host
