// What the launcher says around a run: the other copy that made this one end, and the report
// after the run.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace host::launcher {

// The process that runs the image and holds its one-copy lock (the id it wrote into the lock
// file, kernel/instance_lock.h); none when it cannot be told.
std::optional<pid_t> InstanceHolderPid(const std::string& imagePath);
// "another copy of this image is running (process 1234); this one ends", without the name.
std::string AnotherCopyMessage(std::optional<pid_t> pid);

// Hooks the report to the end of the task: after the display has given the terminal back, the
// causes and notes kept for later, then the folders that received files. anotherCopy: the run
// ends at once because another copy runs (said instead of the summary).
void ReportAtTaskEnd(bool anotherCopy, std::optional<pid_t> holder);

} // namespace host::launcher
