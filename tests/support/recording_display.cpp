/*
 * Stands in for a real display: queued functions supply the input, queued numbers answer message
 * boxes, and the callbacks append to a log that the test reads afterwards. The helpers at the end
 * build those input functions. Those aimed at a dialog or control look up its handle only when
 * NextInput calls them, because the dialog need not exist yet when the test queues them.
 */
#include "support/recording_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "display/factory.h"
#include "user/window_system.h"

namespace testing_support {
namespace {

// Takes the last dialog in the shown list as the topmost one, and gives 0 when none is shown.
HWND TopDialogHandle() {
    std::vector<host::DialogView> dialogs = host::ShownDialogs();
    return dialogs.empty() ? 0 : dialogs.back().hwnd;
}

// A test that leaves its dialog waiting gets Escape a few times, then the process stops.
constexpr unsigned MAX_IDLE_WAITS = 20;

} // namespace

std::optional<host::InputEvent> RecordingDisplay::NextInput(const host::InputWait& wait) {
    if (!inputs.empty()) {
        Input next = std::move(inputs.front());
        inputs.pop_front();
        return next();
    }
    // A caller that is only polling gets nothing, and this does not count as an idle wait.
    if (!wait.wait) {
        return std::nullopt;
    }
    if (wait.timerDue) {
        // Jumps the clock instead of sleeping. The maximum keeps time from running backwards: with
        // now at 100, a timer due at 150 moves it to 150, while one due at 80 leaves it at 100.
        now = std::max(now, *wait.timerDue);
        return std::nullopt;
    }
    // The first 20 idle waits get Escape and the 21st aborts, since a recorded failure alone would
    // not end the dialog's loop. Nothing here resets the count, so it covers the display's whole
    // life, not one dialog.
    if (++idleWaits > MAX_IDLE_WAITS) {
        ADD_FAILURE() << "the dialog keeps waiting for input";
        std::abort();
    }
    return Key(VK_ESCAPE)();
}

int16_t RecordingDisplay::RunMessageBox(const host::MessageBoxView& box) {
    boxes.push_back(box);
    // Sampled before the answer is returned, so it shows the owner's state while the box is up.
    // Entries line up with those in boxes, and a box without an owner records false.
    ownerTookInputDuringBox.push_back(box.owner != 0 && host::AcceptsInput(box.owner));
    log.push_back("box " + box.text);
    if (answers.empty()) {
        return box.defaultButton;
    }
    int16_t answer = answers.front();
    answers.pop_front();
    return answer;
}

bool RecordingDisplay::PrepareDialog(const host::DialogView& dialog, std::string* why) {
    if (!refuseDialogs) {
        return true;
    }
    log.push_back("refused " + dialog.templateName);
    *why = "no window for it";
    return false;
}

void RecordingDisplay::DialogShown(const host::DialogView& dialog) {
    log.push_back("shown " + dialog.templateName);
}

void RecordingDisplay::TextSet(const host::DialogView& dialog, int16_t id, const std::string& text,
                               bool changed) {
    // The view is kept even when the text did not change; only the log line depends on that.
    textViews.push_back(dialog);
    if (changed) {
        log.push_back("text " + std::to_string(id) + " " + text);
    }
}

void RecordingDisplay::DialogEnded(const std::string& templateName, HWND, int16_t result) {
    log.push_back("ended " + templateName + " " + std::to_string(result));
}

void RecordingDisplay::IconDrawn(HWND, HICON icon, int16_t x, int16_t y, int16_t mapMode) {
    log.push_back("icon " + std::to_string(icon) + " at " + std::to_string(x) + "," +
                  std::to_string(y) + " mode " + std::to_string(mapMode));
}

RecordingDisplay::Input Key(WPARAM key, bool shift) {
    return [key, shift] {
        host::InputEvent input;
        input.kind = host::InputKind::Key;
        input.key = key;
        input.shift = shift;
        return input;
    };
}

RecordingDisplay::Input AltKey(char letter) {
    return [letter] {
        host::InputEvent input;
        input.kind = host::InputKind::Key;
        input.key = static_cast<WPARAM>(letter);
        input.alt = true;
        return input;
    };
}

RecordingDisplay::Input Text(const std::string& ansi) {
    return [ansi] {
        host::InputEvent input;
        input.kind = host::InputKind::Text;
        input.text = ansi;
        return input;
    };
}

RecordingDisplay::Input Click(int16_t id) {
    return [id] {
        host::InputEvent input;
        input.kind = host::InputKind::Click;
        input.target = GetDlgItem(TopDialogHandle(), id);
        return input;
    };
}

RecordingDisplay::Input DoubleClick(int16_t id, int16_t item) {
    return [id, item] {
        host::InputEvent input;
        input.kind = host::InputKind::DoubleClick;
        input.target = GetDlgItem(TopDialogHandle(), id);
        input.item = item;
        return input;
    };
}

RecordingDisplay::Input SysCommand(WPARAM command) {
    return [command] {
        host::InputEvent input;
        input.kind = host::InputKind::SysCommand;
        input.target = TopDialogHandle();
        input.command = command;
        return input;
    };
}

RecordingDisplay& InstallRecordingDisplay() {
    auto display = std::make_unique<RecordingDisplay>();
    // The reference is taken before the move empties the pointer, and it is valid only as long as
    // the window system keeps this display.
    RecordingDisplay& installed = *display;
    host::InstallDisplay(std::move(display));
    return installed;
}

} // namespace testing_support
