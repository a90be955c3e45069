// Placeholders until the real services land; each is replaced by its implementation.

#include "ui/main_dialog.h"
#include "ui/progress.h"
#include "ui/browser.h"
#include "ui/run_command.h"

#include <cstdlib>

BOOL SfxDlgProc(HWND, UINT, WPARAM, LPARAM) { return {}; }
void ShowProgress(u32, u32) {}
void PumpMessages(HWND) {}
i16 BrowseForDirectory(HWND) { return {}; }
UINT GETDIRDLGHOOKPROC(HWND, UINT, WPARAM, LPARAM) { return {}; }
void RunAfterCommand() {}
