// Reading the configuration block from the program's own file.
#pragma once

#include "base/context.h"

// Fills ctx->config from offset 512 of archivePath, supplies the default caption and takes over
// a destination from the command line (waiting in msgBuf when dirFromCmdLine is 1).
void LoadConfig();

// The caption used when the configuration gives none, and always by the out-of-memory box.
inline constexpr const char DEFAULT_CAPTION[] = "Quorvane";
