// Puts an image (or a plain archive) together from the options: collects the inputs, packs
// every member and writes the output file in one piece.
#pragma once

#include <iosfwd>

#include "options.h"

namespace qbuild {

// Writes options.output; progress and the summary go to `log` as the verbosity asks. Throws
// BuildError.
void BuildOutput(const Options& options, std::ostream& log);

} // namespace qbuild
