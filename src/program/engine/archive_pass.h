// The two passes over the archive.
#pragma once

#include "base/context.h"

constexpr u16 PASS_SCAN = 1;
constexpr u16 PASS_EXTRACT = 0;

// Runs one pass with owner as the owner of its boxes; 1 when nothing failed, else 0.
u16 ProcessArchive(HWND owner, u16 pass);
