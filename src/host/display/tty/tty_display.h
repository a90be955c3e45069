// The terminal display: draws the shown dialogs (message boxes among them) with curses and turns
// the keys and mouse clicks of the person at the terminal into the window system's input. Time is
// real: waiting for input ends when an armed timer falls due on the monotonic clock.
#pragma once

#include <chrono>
#include <map>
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
    // The message box on top, when the topmost dialog is one, as it is drawn.
    struct OpenBox {
        DialogView dialog;
        BoxModel model;
        BoxPlace place;
    };
    std::optional<OpenBox> TopBox() const;
    BoxModel ModelOf(const DialogView& box) const;
    // A key that scrolls the text of a box taller than the terminal; false for any other key.
    bool ScrollBox(const OpenBox& box, wint_t ch);
    // A mouse event at a cell; buttons: the curses button state bits.
    std::optional<InputEvent> BoxMouse(const OpenBox& box, int row, int col, unsigned long buttons);
    std::optional<InputEvent> Interpret(int status, wint_t ch, const InputWait& wait);
    std::optional<InputEvent> Mouse();
    std::optional<InputEvent> CloseInput(HWND dialog) const;
    std::optional<CellRect> OwnerFrame(HWND owner) const;

    Terminal terminal_;
    std::chrono::steady_clock::time_point start_;
    ScrollState scroll_;
    std::map<HWND, size_t> boxFirstLine_; // the first line shown of each box's text
    Size largest_{0, 0};                  // the most cells any window of the run needs
    bool templatesCounted_ = false;       // largest_ holds the registered templates' needs
    HWND dropped_ = 0;                    // the drop-down list whose list is open
    bool dirty_ = false;
    // The last mouse press, to tell a double click.
    int lastRow_ = -1;
    int lastCol_ = -1;
    uint32_t lastPress_ = 0;
    std::optional<bool> consent_;    // the answer to the last question about the command
    std::vector<std::string> notes_; // told on standard error once the terminal is restored
};

} // namespace host::tty
