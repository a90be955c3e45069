// The command started after a clean extraction.
#pragma once

#include "startup/context.h"

void RunAfterCommand();
