// Directory variables at the start of a path.
#pragma once

#include "base/context.h"

constexpr u16 EXPAND_BUF_SIZE = 68;
constexpr u16 DIR_QUERY_SIZE = 66;

// TEMP, else TMP, else the root of the system drive. Returns 1; 0 when the value does not fit size
// bytes with its terminator (buffer is then empty), so that the caller can refuse rather than cut.
u16 GetWorkDir(char* buffer, u16 size);
// Expands a leading "%WORK%", "%WinDir%", "%SystemDir%", "%ProgramFiles%" or "%Search%" (only with
// a non-empty fileName) in place and turns every separator into '\'. path has room for pathSize
// bytes. Returns 1; returns 0 and leaves path unchanged when the result would not fit the 68-byte
// work buffer or pathSize.
u16 ExpandDirVariable(char* path, u16 pathSize, const char* fileName);
