// The percentage during extraction and the message pump that lets the user cancel.
#include "ui/progress.h"

#include "base/controls.h"
#include "base/errors.h"

namespace {

// 0 for an empty member; 100 for one of 1 to 99 bytes; else done per hundredth, at most 100.
u32 Percentage(u32 done, u32 total) {
    if (total == 0) {
        return 0;
    }
    u32 hundredth = total / 100;
    if (hundredth == 0) {
        return 100;
    }
    u32 percent = done / hundredth;
    return percent > 100 ? 100 : percent;
}

} // namespace

void ShowProgress(u32 done, u32 total) {
    wsprintf(ctx->msgBuf, "Extract%lu%%", Percentage(done, total));
    SetDlgItemText(ctx->hwndOwner, IDC_PERCENT, ctx->msgBuf);
    PumpMessages(ctx->hwndOwner);
    if (ctx->cancelRequested == 1) {
        NoteFailure(FAILURE_CANCELLED);
        AbortExtraction(1);
    }
}

void PumpMessages(HWND dialog) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE) != FALSE) {
        if (IsDialogMessage(dialog, &msg) == FALSE) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}
