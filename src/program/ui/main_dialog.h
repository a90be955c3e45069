// The main dialog SfxDialog.
#pragma once

#include "base/context.h"

BOOL SfxDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
