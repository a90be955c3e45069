// One image in batch mode, in this process: list, test, print or extract it through the
// program's batch entry point on a machine of its own.
#pragma once

#include "launcher/batch_options.h"
#include "launcher/batch_report.h"

#include <cstdio>
#include <string>

namespace quorvane::batch {

// From now on memory that cannot be had ends the process with "quorvane: out of memory" and
// EXIT_USAGE, never an abort; the launcher calls it before anything else.
void ExitWhenOutOfMemory();

// The image has passed the launcher's check of what an image is (ImageProblem). outDir is the
// host folder of D: for extract (created when missing). The report goes to out as
// the members are done (print mode writes the members' data to standard output instead and no
// report); member errors go to stderr as they happen, and the progress bar too when progress is
// set. Returns the image's exit code; a report that could not be written is EXIT_USAGE. end, when
// given, receives how the image ended (the archive's place and its members' extent included).
int RunImage(const BatchOptions& options, const std::string& image, const std::string& outDir,
             bool progress, std::FILE* out, ImageEnd* end = nullptr);

} // namespace quorvane::batch
