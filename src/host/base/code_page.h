// The machine's ANSI code page, as the machine set-up chooses it, and the conversion between
// it and the host's UTF-8.
#pragma once

#include <string>

namespace host {

// Selects the code page for AnsiToUtf8/Utf8ToAnsi; false with an error when iconv lacks it.
bool SetCodePage(const std::string& name, std::string* error);

// Code page conversion at the host boundary; bytes that do not convert are kept as they are.
std::string AnsiToUtf8(const std::string& ansi);
std::string Utf8ToAnsi(const std::string& utf8);

} // namespace host
