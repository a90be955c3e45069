/*
 * Stands in for the person at the screen and records what was shown. NextInput serves a waiting
 * message box first, then the queued inputs, then moves the clock to a due timer, and presses
 * Escape when nothing else is left. PrepareDialog and AnswerBox take from the same answers list,
 * so an entry goes either to refusing a box or to pressing its button. Queue entries are
 * functions, which look up their windows when they are handed out.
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

HWND TopDialogHandle() {
    std::vector<host::DialogView> dialogs = host::ShownDialogs();
    return dialogs.empty() ? 0 : dialogs.back().hwnd;
}

// A test that leaves its dialog waiting gets Escape a few times, then the process stops.
constexpr unsigned MAX_IDLE_WAITS = 20;

} // namespace

std::optional<host::InputEvent> RecordingDisplay::NextInput(const host::InputWait& wait) {
    if (std::optional<host::DialogView> box = host::WaitingBox(wait)) {
        return AnswerBox(*box);
    }
    if (!inputs.empty()) {
        // The entry leaves the queue before it runs, so it may itself queue more inputs.
        Input next = std::move(inputs.front());
        inputs.pop_front();
        return next();
    }
    if (!wait.wait) {
        return std::nullopt;
    }
    if (wait.timerDue) {
        // The clock jumps instead of sleeping, and max keeps it from running backwards: at 500, a
        // timer due at 800 sets it to 800, one due at 300 leaves it at 500.
        now = std::max(now, *wait.timerDue);
        return std::nullopt;
    }
    // Waits 1 to 20 get Escape and the 21st aborts. Real input in between does not reset the
    // count. ADD_FAILURE only records the failure, so without the abort the wait would go on.
    if (++idleWaits > MAX_IDLE_WAITS) {
        ADD_FAILURE() << "the dialog keeps waiting for input";
        std::abort();
    }
    return Key(VK_ESCAPE)();
}

host::InputEvent RecordingDisplay::AnswerBox(const host::DialogView& dialog) {
    if (!boxInputs.empty()) {
        Input next = std::move(boxInputs.front());
        boxInputs.pop_front();
        return next();
    }
    const host::MessageBoxView& box = *dialog.box;
    int16_t answer = box.defaultButton;
    if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
    }
    // An entry the box has no button for is used up all the same: with buttons {1} and answer 6,
    // the 6 is gone and the default is pressed.
    if (std::find(box.buttons.begin(), box.buttons.end(), answer) == box.buttons.end()) {
        answer = box.defaultButton; // as a person could only press one of its buttons
    }
    return host::ClickButton(dialog.hwnd, answer);
}

bool RecordingDisplay::PrepareDialog(const host::DialogView& dialog, std::string* why) {
    if (dialog.box) {
        boxes.push_back(*dialog.box);
        log.push_back("box " + dialog.box->text);
        // Only a 0 is taken here; another value stays at the front for AnswerBox. A refused box is
        // already in boxes and log by now.
        if (!answers.empty() && answers.front() == 0) {
            answers.pop_front();
            *why = "no window for it";
            return false;
        }
        return true;
    }
    if (!refuseDialogs) {
        return true;
    }
    log.push_back("refused " + dialog.templateName);
    *why = "no window for it";
    return false;
}

void RecordingDisplay::DialogShown(const host::DialogView& dialog) {
    if (dialog.box) {
        // Sampled while the box is up; a box without an owner adds false.
        ownerTookInputDuringBox.push_back(dialog.box->owner != 0 &&
                                          host::AcceptsInput(dialog.box->owner));
        return;
    }
    log.push_back("shown " + dialog.templateName);
}

void RecordingDisplay::TextSet(const host::DialogView& dialog, int16_t id, const std::string& text,
                               bool changed) {
    textViews.push_back(dialog);
    if (changed) {
        log.push_back("text " + std::to_string(id) + " " + text);
    }
}

void RecordingDisplay::DialogEnded(const std::string& templateName, HWND, int16_t result) {
    if (templateName == host::MESSAGE_BOX_TEMPLATE) {
        return; // told as "box TEXT" when it opened
    }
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
        // Looked up when the input is handed out, so the dialog on top then is meant, not the one
        // on top when the test queued the click.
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
    // Taken before the move, which leaves display null; the object keeps its address on the heap.
    RecordingDisplay& installed = *display;
    host::InstallDisplay(std::move(display));
    return installed;
}

} // namespace testing_support
