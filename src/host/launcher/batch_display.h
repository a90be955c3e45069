// The display of batch mode: no one is watching, so every question goes to the batch run that
// owns the display, and nothing is ever started.
#pragma once

#include "user/display.h"

#include <chrono>

namespace quorvane::batch {

// What the batch run does with the program's questions and progress reports.
class BatchListener {
  public:
    virtual ~BatchListener() = default;
    // The button pressed in a message box.
    virtual int16_t Answer(const host::MessageBoxView& box) = 0;
    // The program reports progress (it looks for input without waiting).
    virtual void Progress() = 0;
    // The command after extraction, which batch mode never starts.
    virtual void CommandNotStarted(const host::RunRequest& request) = 0;
};

class BatchDisplay : public host::Display {
  public:
    explicit BatchDisplay(BatchListener* listener) : listener_(listener) {}

    // Real time: batch mode arms no timers of its own.
    uint32_t Now() override;
    std::optional<host::InputEvent> NextInput(const host::InputWait& wait) override;
    bool ConsentToRun(const host::RunRequest& request) override;
    void RunReported(const host::RunRequest& request, bool started) override;

  private:
    BatchListener* listener_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace quorvane::batch
