// The display of batch mode: no one is watching. The program's boxes are answered as a script
// would answer them (Yes to the notice, OK to an error; the program records each failure
// itself), and nothing is ever started.
#pragma once

#include "user/display.h"

#include <chrono>
#include <functional>

namespace quorvane::batch {

class BatchDisplay : public host::Display {
  public:
    // notStarted hears of the command after extraction, which batch mode never starts.
    explicit BatchDisplay(std::function<void(const host::RunRequest&)> notStarted)
        : notStarted_(std::move(notStarted)) {}

    // Real time: batch mode arms no timers of its own.
    uint32_t Now() override;
    std::optional<host::InputEvent> NextInput(const host::InputWait& wait) override;
    bool ConsentToRun(const host::RunRequest& request) override;
    void RunReported(const host::RunRequest& request, bool started) override;

  private:
    std::function<void(const host::RunRequest&)> notStarted_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

} // namespace quorvane::batch
