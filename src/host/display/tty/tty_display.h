// The terminal display: draws the shown dialogs and message boxes with curses and turns the
// keys and mouse clicks of the person at the terminal into the window system's input. Time is
// real: waiting for input ends when an armed timer falls due on the monotonic clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "display/factory.h"
#include "display/tty/painter.h"
#include "display/tty/terminal.h"
#include "user/display.h"

namespace host::tty {

class TtyDisplay : public Display {
  public:
    TtyDisplay();
    ~TtyDisplay() override;

    uint32_t Now() override;
    std::optional<InputEvent> NextInput(const InputWait& wait) override;
    int16_t RunMessageBox(const MessageBoxView& box) override;
    bool ConsentToRun(const RunRequest& request) override;
    void DialogShown(const DialogView& dialog) override;
    void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override;
    void DialogChanged(HWND dialog) override;
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override;
    void RunReported(const RunRequest& request, bool started) override;
    void TaskEnded(int code) override;

  private:
    void Begin();
    void Finish();
    void Paint();
    int16_t RunBox(BoxModel box);
    // A key in a message box: the button it presses, or none (the focus or the text moved).
    std::optional<int16_t> BoxKey(BoxModel* box, const BoxPlace& place, bool function, wint_t ch);
    std::optional<InputEvent> Interpret(int status, wint_t ch, const InputWait& wait);
    std::optional<InputEvent> Mouse();
    std::optional<InputEvent> CloseInput(HWND dialog) const;
    std::optional<CellRect> OwnerFrame(HWND owner) const;

    Terminal terminal_;
    std::chrono::steady_clock::time_point start_;
    ScrollState scroll_;
    Size largest_{};              // the most cells any window of the run has needed
    std::optional<BoxModel> box_; // the message box on top of everything, while it is open
    HWND dropped_ = 0;            // the drop-down list whose list is open
    bool dirty_ = false;
    // The last mouse press, to tell a double click.
    int lastRow_ = -1;
    int lastCol_ = -1;
    uint32_t lastPress_ = 0;
    std::optional<bool> consent_;    // the answer to the last question about the command
    std::vector<std::string> notes_; // told on standard error once the terminal is restored
};

} // namespace host::tty
