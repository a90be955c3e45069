#include "launcher/batch_display.h"

namespace quorvane::batch {

uint32_t BatchDisplay::Now() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Batch mode opens no dialog, so only message boxes wait for input, and the batch run answers
// them; should another loop wait all the same, Escape ends it rather than leaving the run hanging.
std::optional<host::InputEvent> BatchDisplay::NextInput(const host::InputWait& wait) {
    if (!wait.wait) {
        listener_->Progress();
        return std::nullopt;
    }
    if (std::optional<host::DialogView> box = host::WaitingBox(wait)) {
        return host::ClickButton(box->hwnd, listener_->Answer(*box->box));
    }
    host::InputEvent escape;
    escape.kind = host::InputKind::Key;
    escape.key = VK_ESCAPE;
    return escape;
}

bool BatchDisplay::ConsentToRun(const host::RunRequest&) {
    return false;
}

void BatchDisplay::RunReported(const host::RunRequest& request, bool started) {
    if (!started) {
        listener_->CommandNotStarted(request);
    }
}

} // namespace quorvane::batch
