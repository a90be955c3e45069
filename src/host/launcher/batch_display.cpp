#include "launcher/batch_display.h"

namespace quorvane::batch {

uint32_t BatchDisplay::Now() {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// Batch mode opens no dialog, so nothing ever waits for input; should a loop wait all the same,
// Escape ends it rather than leaving the run hanging.
std::optional<host::InputEvent> BatchDisplay::NextInput(const host::InputWait& wait) {
    if (!wait.wait) {
        return std::nullopt;
    }
    host::InputEvent escape;
    escape.kind = host::InputKind::Key;
    escape.key = VK_ESCAPE;
    return escape;
}

// The only Yes/No question the program asks is the notice, which batch mode accepts; an error
// box has one button.
int16_t BatchDisplay::RunMessageBox(const host::MessageBoxView& box) {
    return (box.style & MB_TYPEMASK) == MB_YESNO ? IDYES : box.defaultButton;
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
