// The machine's ANSI code page, as the machine set-up chooses it.
#pragma once

#include <string>

namespace host {

// Selects the code page for AnsiToUtf8/Utf8ToAnsi; false with an error when iconv lacks it.
bool SetCodePage(const std::string& name, std::string* error);

} // namespace host
