// Output paths: composition, 8.3 names, directories and the display form.
#pragma once

#include "base/context.h"

constexpr u16 MAKE_DIR_PREFIX_SIZE = 128;
constexpr u16 DISPLAY_WIDTH = 32;

// Expands memberName (in place, room MEMBER_NAME_ROOM) and joins it to destDir into out (room
// OUT_PATH_SIZE). Returns 1; 0 when the expansion or the joined path would not fit (out is then
// empty).
u16 ComposeOutputPath(char* out, const char* destDir, char* memberName);
// At most limit bytes with forbidden bytes replaced by '_'; returns the new terminator.
char* SanitizeNamePart(char* part, u16 limit);
void SanitizeName83(char* component);
void SanitizePath83(char* path);
// Creates every directory named before a '/'. Returns 1; 0 when a prefix would not fit the
// 128-byte prefix buffer (nothing past it is created).
u16 MakeDirectories(const char* path);
// The display form of path, shorter than width bytes.
void AbbreviatePath(char* out, const char* path, u16 width);
