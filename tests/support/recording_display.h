// A display for host-level tests of the window system: hands out the inputs a test queued,
// answers boxes from a list, runs a clock that jumps to the next timer, and records everything
// it was told as short lines ("shown TEMPLATE", "text ID TEXT", "box TEXT", "ended TEMPLATE R").
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "user/display.h"

namespace testing_support {

class RecordingDisplay : public host::Display {
  public:
    // An input made when it is handed out (so that it can name a window that exists by then).
    using Input = std::function<host::InputEvent()>;

    uint32_t Now() override { return now; }
    std::optional<host::InputEvent> NextInput(const host::InputWait& wait) override;
    bool ConsentToRun(const host::RunRequest&) override { return consent; }
    bool PrepareDialog(const host::DialogView& dialog, std::string* why) override;
    void DialogShown(const host::DialogView& dialog) override;
    void TextSet(const host::DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override;
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override;
    void IconDrawn(HWND window, HICON icon, int16_t x, int16_t y, int16_t mapMode) override;

    std::deque<Input> inputs;
    std::deque<Input> boxInputs; // handed to the message boxes that wait, before any answer
    std::deque<int16_t> answers; // none left: the default button; 0: the box cannot be shown
    std::vector<host::MessageBoxView> boxes;
    std::vector<bool> ownerTookInputDuringBox;
    std::vector<std::string> log;
    std::vector<host::DialogView> textViews; // the view of every TextSet, in order
    uint32_t now = 0;
    bool consent = false;
    bool refuseDialogs = false; // PrepareDialog refuses ("refused TEMPLATE")
    unsigned idleWaits = 0;     // waits with no input and no timer (each answered with Escape)

  private:
    // The button pressed in the box that waits: the next of answers, else its default.
    host::InputEvent AnswerBox(const host::DialogView& dialog);
};

// Inputs for RecordingDisplay::inputs.
RecordingDisplay::Input Key(WPARAM key, bool shift = false);
RecordingDisplay::Input AltKey(char letter);
RecordingDisplay::Input Text(const std::string& ansi);
// Clicks control id of the topmost dialog.
RecordingDisplay::Input Click(int16_t id);
RecordingDisplay::Input DoubleClick(int16_t id, int16_t item);
RecordingDisplay::Input SysCommand(WPARAM command);

// Installs a new recording display and returns it (owned by the window system).
RecordingDisplay& InstallRecordingDisplay();

} // namespace testing_support
