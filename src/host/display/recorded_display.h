// The transcript beside any display: a display that passes everything on to the one it wraps
// and writes what was shown as JSON Lines (transcript.h), so that --transcript works with every
// display. The host's notes (dos/host_messages.h) become `note` events.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "display/factory.h"
#include "display/transcript.h"
#include "user/display.h"

namespace host {

class RecordedDisplay : public Display {
  public:
    RecordedDisplay(std::unique_ptr<Display> inner, std::unique_ptr<Transcript> transcript);
    ~RecordedDisplay() override;
    RecordedDisplay(const RecordedDisplay&) = delete;
    RecordedDisplay& operator=(const RecordedDisplay&) = delete;

    uint32_t Now() override { return inner_->Now(); }
    std::optional<InputEvent> NextInput(const InputWait& wait) override {
        return inner_->NextInput(wait);
    }
    bool ConsentToRun(const RunRequest& request) override { return inner_->ConsentToRun(request); }
    TextExtent MeasureText(const std::string& ansi, int16_t wrapWidth) override {
        return inner_->MeasureText(ansi, wrapWidth);
    }
    bool PrepareDialog(const DialogView& dialog, std::string* why) override;
    void DialogShown(const DialogView& dialog) override;
    void TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                 bool changed) override;
    void DialogChanged(HWND dialog) override { inner_->DialogChanged(dialog); }
    void DialogEnded(const std::string& templateName, HWND dialog, int16_t result) override;
    void IconDrawn(HWND window, HICON icon, int16_t x, int16_t y, int16_t mapMode) override {
        inner_->IconDrawn(window, icon, x, y, mapMode);
    }
    void RunReported(const RunRequest& request, bool started) override;
    void TaskEnded(int code) override;

  private:
    // A message box as the transcript tells it, once ended (answer 0: it could not be shown).
    void WriteBox(const MessageBoxView& box, int16_t answer);

    std::unique_ptr<Display> inner_;
    std::unique_ptr<Transcript> transcript_;
    uint64_t noteListener_ = 0;
    std::map<HWND, MessageBoxView> boxes_; // the open message boxes
};

// Opens the transcript the options name ("-": standard output); null with no error when they
// name none, null with a one-line error when it cannot be created.
std::unique_ptr<Transcript> OpenTranscript(const DisplayOptions& options, std::string* error);
// The display with the transcript beside it; the display itself when there is no transcript.
std::unique_ptr<Display> WithTranscript(std::unique_ptr<Display> display,
                                        std::unique_ptr<Transcript> transcript);

} // namespace host
