// Placeholder until the dialog templates and the icon land.
#include "host/program.h"

const MODULERESOURCES ProgramResources = {nullptr, 0, nullptr, 0};
