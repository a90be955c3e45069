// What the launcher says around a run: the image check, the words after IMAGE that look like
// its own options, the other copy that made this one end, and the report after the run.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace host::launcher {

// Empty when the file starts with the "MZ" of a DOS or Windows program, else the one-line
// reason it cannot be run (the Windows loader refuses such a file before anything runs).
std::string ImageSignatureProblem(const std::string& path);

// True when the word is one of the launcher's options ("--ui", "--ui=tty", "-C", ...).
bool IsLauncherOption(const std::string& word);
// Warns on standard error about each word after IMAGE that is one of the launcher's options:
// it goes to the program's command line, not to the launcher.
void WarnAboutOptionsAfterImage(const std::vector<std::string>& args);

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
