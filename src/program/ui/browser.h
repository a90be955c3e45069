// The directory browser.
#pragma once

#include "base/context.h"

// Nonzero when the user accepted a directory, which then stands in outPath.
i16 BrowseForDirectory(HWND owner);
UINT GETDIRDLGHOOKPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
