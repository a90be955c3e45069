// One image in batch mode, in this process: list, test or extract it through the program's own
// functions on a machine of its own.
#pragma once

#include "launcher/batch_options.h"
#include "launcher/batch_report.h"

#include <string>

namespace quorvane::batch {

// outDir is the host folder of D: for extract (created when missing). Member errors go to
// stderr as they happen, and the progress bar too when progress is set; the report is returned.
ImageReport RunImage(const BatchOptions& options, const std::string& image,
                     const std::string& outDir, bool progress);

} // namespace quorvane::batch
