// Text from an archive on its way to a terminal or to standard error: control characters would
// act on the terminal (clear it, set its title, change colours), so they are shown instead.
#pragma once

#include <string>

namespace host {

// The UTF-8 text with every control character written as a visible \xNN: C0 (ESC among them),
// DEL, C1 (U+0080-U+009F, written by code point) and every byte that is not part of valid UTF-8.
// Everything the host prints to a terminal or to stderr goes through this; the transcript keeps
// the exact text (JSON escapes it).
std::string TerminalSafe(const std::string& utf8);

} // namespace host
