// Placeholders until the real services land; each is replaced by its implementation.

#include "host/display/factory.h"
#include "host/display/display.h"

#include <cstdlib>

namespace host {
std::unique_ptr<Display> MakeScriptDisplay(const DisplayOptions&, std::string*) { return {}; }
std::unique_ptr<Display> MakeTtyDisplay(const DisplayOptions&, std::string*) { return {}; }
void InstallDisplay(std::unique_ptr<Display>) {}
} // namespace host
