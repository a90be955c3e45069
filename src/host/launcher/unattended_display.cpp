/*
 * Wraps another display and passes every call on to it, changing only how a message box with Yes,
 * No and Cancel is presented. The wrapper keeps no state besides the display it owns, so input,
 * time and reports all come from and go to that one object.
 */
#include "launcher/unattended_display.h"

#include <algorithm>

namespace host::launcher {
namespace {

bool Offers(const MessageBoxView& box, int16_t button) {
    return std::find(box.buttons.begin(), box.buttons.end(), button) != box.buttons.end();
}

class UnattendedDisplay : public Display {
  public:
    // Takes ownership; script must not be null, since every method calls through it without a
    // test.
    explicit UnattendedDisplay(std::unique_ptr<Display> script) : script_(std::move(script)) {}

    uint32_t Now() override { return script_->Now(); }
    std::optional<InputEvent> NextInput(const InputWait& wait) override {
        return script_->NextInput(wait);
    }
    // The script display presses the default button of a box its script does not answer.
    int16_t RunMessageBox(const MessageBoxView& box) override {
        // All three buttons must be there, in any order. A box with just Yes and No goes on
        // unchanged and keeps its own default.
        if (Offers(box, IDYES) && Offers(box, IDNO) && Offers(box, IDCANCEL)) {
            // The caller's box is const, so the default is changed in a copy. No is not returned
            // directly: the script display still sees the box, and an answer in its script still
            // counts.
            MessageBoxView declined = box;
            declined.defaultButton = IDNO;
            return script_->RunMessageBox(declined);
        }
        return script_->RunMessageBox(box);
    }
    bool ConsentToRun(const RunRequest& request) override { return script_->ConsentToRun(request); }
    bool PrepareDialog(const DialogView& dialog, std::string* why) override {
        return script_->PrepareDialog(dialog, why);
    }
    void DialogShown(const DialogView& dialog) override { script_->DialogShown(dialog); }
    void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override {
        script_->TextSet(dialog, id, text, changed);
    }
    void DialogChanged(HWND dialog) override { script_->DialogChanged(dialog); }
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override {
        script_->DialogEnded(templateName, dialog, result);
    }
    void IconDrawn(HWND window, HICON icon, int16_t x, int16_t y, int16_t mapMode) override {
        script_->IconDrawn(window, icon, x, y, mapMode);
    }
    void RunReported(const RunRequest& request, bool started) override {
        script_->RunReported(request, started);
    }
    void TaskEnded(int code) override { script_->TaskEnded(code); }

  private:
    std::unique_ptr<Display> script_;
};

} // namespace

std::unique_ptr<Display> MakeUnattendedDisplay(std::unique_ptr<Display> script) {
    return std::make_unique<UnattendedDisplay>(std::move(script));
}

} // namespace host::launcher
