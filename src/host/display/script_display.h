// The script display: takes the user's actions from a script (see script.h for the language)
// and writes a line per message box to standard error. The transcript beside it
// (recorded_display.h) writes everything shown; the script display adds its own errors to it.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/factory.h"
#include "display/script.h"
#include "display/transcript.h"
#include "user/display.h"

namespace host {

// The exit code of a run that a script error ended.
constexpr int SCRIPT_ERROR_EXIT = 2;

class ScriptDisplay : public Display {
  public:
    // transcript: where script errors are written too (null: none); it outlives the display.
    // mainDialog: the template whose first wait after the end of the script gets Enter (see
    // DisplayOptions); empty: every such wait gets Escape.
    ScriptDisplay(std::vector<ScriptAction> actions, Transcript* transcript, bool allowRun,
                  std::string mainDialog);

    uint32_t Now() override { return now_; }
    std::optional<InputEvent> NextInput(const InputWait& wait) override;
    bool ConsentToRun(const RunRequest& request) override;
    void DialogShown(const DialogView& dialog) override;
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override;
    void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override;
    void RunReported(const RunRequest& request, bool started) override;

  private:
    const ScriptAction* Head() const {
        return head_ < actions_.size() ? &actions_[head_] : nullptr;
    }
    void Advance();
    InputEvent Resolve(const ScriptAction& action);
    // A message box waiting for its answer: a click on the button the head names, or else on
    // its default one; none when the active dialog is no message box.
    std::optional<InputEvent> AnswerBox(const InputWait& wait);
    std::optional<InputEvent> AfterTheEnd(const InputWait& wait);
    // Lets the clock run to the timer; a guard against timers that tick for ever meanwhile.
    void RunToTimer(uint32_t due, const ScriptAction* holding);
    [[noreturn]] void Fail(const ScriptAction* action, const std::string& why);

    std::vector<ScriptAction> actions_;
    size_t head_ = 0;
    Transcript* transcript_ = nullptr;
    bool allowRun_ = false;
    std::string mainDialog_;
    uint32_t now_ = 0;
    std::optional<uint32_t> waitUntil_; // the end of the wait at the head, once reached
    bool endWaitSeen_ = false;          // the first wait after the end of the script is over
    unsigned endInputs_ = 0;
    unsigned timerRuns_ = 0;               // timer ticks while the same action holds the head
    std::map<HWND, MessageBoxView> boxes_; // the open message boxes, told once they end
};

} // namespace host
