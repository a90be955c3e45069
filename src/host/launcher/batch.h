// Batch mode: list, test, extract, print and export images from scripts (quorvane -l|-t|-x|-p
// ... IMAGE...), on top of the program's own scan pass, path code, decoder and extract pass.
#pragma once

#include "launcher/command_line.h"

namespace quorvane::batch {

// Runs batch mode for a command line whose mode is one of its own and returns its exit code
// (the worst image wins).
int RunBatch(const host::launcher::CommandLine& line, const char* argv0);

} // namespace quorvane::batch
