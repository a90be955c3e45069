// The command started after a clean extraction.
#pragma once

#include "base/context.h"

void RunAfterCommand();
