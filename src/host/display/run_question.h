// What the interactive displays say about the command after extraction and the end of a run:
// the host's question before a command starts, the line told once the run is over, and the
// summary box shown at the end when no terminal is there to read standard error.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "user/display.h"

namespace host {

// The title of the host's own boxes when no dialog of the archive names it.
constexpr const char* RUN_QUESTION_CAPTION = "quorvane";

// A caption as a window title: without the blanks templates pad their captions with.
std::string TrimmedCaption(const std::string& caption);
// The title of the host's boxes: the archive's own caption (the lowest shown dialog's, the main
// dialog), trimmed; RUN_QUESTION_CAPTION when there is none.
std::string HostBoxCaption(const std::vector<DialogView>& shown);

// The question's text (ANSI, lines separated by '\n').
std::string RunQuestion(const RunRequest& request);
// "started ...", "not started (declined): ..." or "could not start ... : why" (UTF-8); consent
// is the user's answer when they were asked; why is the cause when it could not start.
std::string RunNote(const RunRequest& request, bool started, std::optional<bool> consent);

// The end-of-run summary (UTF-8 lines): the causes behind error boxes, the command's note and
// the folders that received files, as the launcher tells them on standard error.
std::string RunSummary(const std::vector<std::string>& causes,
                       const std::vector<std::string>& notes,
                       const std::vector<std::string>& written);

// Whether the person who started the run is at a terminal and reads standard error: one of the
// standard streams is a terminal, or the process has a controlling terminal. False when started
// from a desktop entry.
bool TerminalAttached();

} // namespace host
