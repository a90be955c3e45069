// Error boxes and the one fatal exit.
#pragma once

#include "base/context.h"
#include "base/messages.h"
#include "program.h"

// Records what failed and in which member (the last header read), for callers that do not read
// the boxes.
void NoteFailure(FailureKind kind);
// Shows "'name' message" under the configured caption, stop icon, owned by hwndOwner, after
// noting kind.
void ReportError(FailureKind kind, const char* message, const char* name);
// Each reports its message naming archivePath, sets failed and returns 0.
u16 ReportReadError();
u16 ReportDataLost();
u16 ReportOpenError();
u16 ReportBadHeader();
// The box of a member whose decoding stopped: "Reading Error " or "Bad table" naming
// archivePath, "Writting Error" naming outPath.
void ReportDecodeFailure(DecodeStatus status);
// Deletes the file at outPath; a missing file changes nothing.
void DeleteOutputFile();
// Closes and deletes what is open, releases both blocks and ends the task.
[[noreturn]] void AbortExtraction(i16 exitCode);
