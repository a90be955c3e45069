// What the interactive displays say about the command after extraction: the host's question
// before it starts, and the line told once the run is over.
#pragma once

#include <optional>
#include <string>

#include "user/display.h"

namespace host {

constexpr const char* RUN_QUESTION_CAPTION = "quorvane";

// The question's text (ANSI, lines separated by '\n').
std::string RunQuestion(const RunRequest& request);
// "started ...", "not started (declined): ..." or "could not start ..." (UTF-8); consent is the
// user's answer when they were asked.
std::string RunNote(const RunRequest& request, bool started, std::optional<bool> consent);

} // namespace host
