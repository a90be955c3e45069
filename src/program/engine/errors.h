// Error boxes and the one fatal exit.
#pragma once

#include "startup/context.h"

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

inline constexpr const char MSG_OPEN_ERROR[] = "Open Error    ";
inline constexpr const char MSG_READ_ERROR[] = "Reading Error ";
inline constexpr const char MSG_DATA_LOST[] = "A part of data is lost";
inline constexpr const char MSG_BAD_HEADER[] = "Header is incorrect.";
inline constexpr const char MSG_ALTERED[] = "This is altered.";
inline constexpr const char MSG_CRC_ERROR[] = "CRC Error ";
inline constexpr const char MSG_CLOSE_ERROR[] = "Close Error   ";
inline constexpr const char MSG_BAD_TABLE[] = "Bad table";
inline constexpr const char MSG_WRITE_ERROR[] = "Writting Error";
