// In-place operations on ANSI byte strings that step over double-byte characters whole.
#pragma once

#include "base/context.h"

bool IsLeadByte(u8 byte);
// The first byte of s found in set, double-byte characters skipped; null when none.
char* FindAnyOf(char* s, const char* set);
// The position after the last ':', '\', '/' or 0xFF; s itself when there is none.
char* FileNamePart(char* path);
// Every '\', '/' and 0xFF outside a double-byte character becomes separator.
void ConvertSeparators(char* s, char separator);
// Appends "/" unless the last character is '\' or '/'.
void AppendSeparator(char* directory);
// strncmp on unsigned bytes.
int CompareN(const char* a, const char* b, u32 count);
// The value of an environment variable (name matched ignoring ASCII case); null when missing.
const char* GetEnvValue(const char* name);
// Cuts the last component off a full path ("C:\A.DLL" gives "C:\").
void StripFileName(char* path);
