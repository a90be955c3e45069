// Placeholders until the real services land; each is replaced by its implementation.

#include "paths/string_helpers.h"
#include "paths/dir_variables.h"
#include "paths/output_paths.h"

#include <cstdlib>

// Every function here ignores its arguments and returns zero, false or null, or nothing at all.
// Buffers passed in stay untouched, so a caller that reads one afterwards sees its own earlier
// contents, and a returned pointer must be tested before use.
bool IsLeadByte(u8) { return {}; }
char* FindAnyOf(char*, const char*) { return {}; }
char* FileNamePart(char*) { return {}; }
void ConvertSeparators(char*, char) {}
void AppendSeparator(char*) {}
int CompareN(const char*, const char*, u32) { return {}; }
const char* GetEnvValue(const char*) { return {}; }
void StripFileName(char*) {}
void GetWorkDir(char*, u16) {}
u16 ExpandDirVariable(char*, u16, const char*) { return {}; }
u16 ComposeOutputPath(char*, const char*, char*) { return {}; }
char* SanitizeNamePart(char*, u16) { return {}; }
void SanitizeName83(char*) {}
void SanitizePath83(char*) {}
u16 MakeDirectories(const char*) { return {}; }
void AbbreviatePath(char*, const char*, u16) {}
