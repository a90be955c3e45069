// The main dialog SfxDialog.
#pragma once

#include "startup/context.h"

BOOL SfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
