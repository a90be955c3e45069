// The one writer of JSON strings, for the transcript and batch mode's report: its output is
// always valid JSON and valid UTF-8, whatever bytes it is given.
#pragma once

#include <string>

namespace host {

// What becomes of a byte that is not part of valid UTF-8 (an ANSI byte the code page could not
// convert): \u00XX keeps the byte's value (the transcript's contract), U+FFFD marks it as lost
// (the batch report, which gives the stored bytes beside the name).
enum class StrayBytes { Escape, Replace };

// A JSON string literal of UTF-8 text, quotes included.
std::string JsonString(const std::string& utf8, StrayBytes stray = StrayBytes::Escape);
// True when every byte of text belongs to a valid UTF-8 sequence.
bool IsValidUtf8(const std::string& text);

} // namespace host
