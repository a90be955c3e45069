#include "launcher/batch_display.h"

namespace quorvane::batch {

uint32_t BatchDisplay::Now() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Batch mode opens no dialog, so only message boxes wait for input: the only Yes/No question the
// program asks is the notice, which batch mode accepts, and an error box has one button. Should
// another loop wait all the same, Escape ends it rather than leaving the run hanging.
std::optional<host::InputEvent> BatchDisplay::NextInput(const host::InputWait& wait) {
    if (!wait.wait) {
        return std::nullopt;
    }
    if (std::optional<host::DialogView> box = host::WaitingBox(wait)) {
        const host::MessageBoxView& view = *box->box;
        return host::ClickButton(box->hwnd, (view.style & MB_TYPEMASK) == MB_YESNO
                                                ? IDYES
                                                : view.defaultButton);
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
    if (!started && notStarted_) {
        notStarted_(request);
    }
}

} // namespace quorvane::batch
