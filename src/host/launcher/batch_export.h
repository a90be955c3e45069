// --export-lzh FILE IMAGE: the archive inside an image as a plain .lzh file that other LZH tools
// read: the members' bytes as they are in the image, from the first header to the end of the
// last member's data, and the end mark (a 0 byte) behind them.
#pragma once

#include "launcher/batch_options.h"

#include <string>

namespace quorvane::batch {

// Lists the image first, so that every header is read and checked; writes nothing when that
// fails (exit code 3) or FILE cannot be written (2). Says the offset and size on stdout.
int ExportLzh(const BatchOptions& options, const std::string& image);

} // namespace quorvane::batch
