// Error boxes and the one fatal exit.
#pragma once

#include "base/context.h"
#include "base/messages.h"

// Shows "'name' message" under the configured caption, stop icon, owned by hwndOwner.
void ReportError(const char* message, const char* name);
// Each reports its message naming archivePath, sets failed and returns 0.
u16 ReportReadError();
u16 ReportDataLost();
u16 ReportOpenError();
u16 ReportBadHeader();
// Deletes the file at outPath; a missing file changes nothing.
void DeleteOutputFile();
// Closes and deletes what is open, releases both blocks and ends the task.
[[noreturn]] void AbortExtraction(i16 exitCode);
