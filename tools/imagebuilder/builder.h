// Puts an image (or a plain archive) together from the options: collects the inputs, packs
// every member and writes the output file in one piece.
#pragma once

#include <iosfwd>

#include "options.h"

namespace qbuild {

// Writes options.output; the member list and the summary go to `log` as the verbosity asks, and
// progress lines (carriage returns) too when `log` is a terminal. Throws BuildError.
void BuildOutput(const Options& options, std::ostream& log, bool logIsTerminal = false);

} // namespace qbuild
