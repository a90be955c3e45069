/*
 * Picks the boxes with a stop or exclamation icon, takes the pending cause for them and, while
 * messages are deferred, keeps it with the box text.
 */
#include "user/box_cause.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_notes.h"
#include "kernel/machine.h"

namespace host {

std::optional<std::string> CauseForErrorBox(const MessageBoxView& box) {
    UINT icon = box.style & MB_ICONMASK;
    if (icon != MB_ICONHAND && icon != MB_ICONEXCLAMATION) {
        return std::nullopt;
    }
    // Taken after the icon test, so other boxes leave it untaken.
    std::optional<std::string> cause = TakeCauseForBox();
    if (cause && MessagesDeferred()) {
        std::string text;
        for (char c : AnsiToUtf8(box.text)) {
            text += c == '\r' || c == '\n' ? ' ' : c;
        }
        KeepBoxCause(text, *cause);
    }
    return cause;
}

} // namespace host
