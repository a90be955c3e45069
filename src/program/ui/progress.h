// Progress during extraction and the message pump that lets the user cancel.
#pragma once

#include "base/context.h"

// Shows the percentage, pumps messages, and ends the run when Close was pressed.
void ShowProgress(u32 done, u32 total);
void PumpMessages(HWND dialog);
