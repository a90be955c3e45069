// The text of --help: what the tool is, the two ways to call it, then every option from the
// option table, the program's own words and the exit codes; no line wider than 80 columns.
#pragma once

#include <string>

namespace host::launcher {

std::string HelpText();

} // namespace host::launcher
