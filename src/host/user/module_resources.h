// The loader's side of a module's resources: the launcher (and test set-up standing in for it)
// makes the program's templates and icons known before the program runs. The program itself
// never registers anything, so this lives in the host, not in the API.
#pragma once

#include "win16.h"

// Makes a module's resources known for its instance handle, replacing what it had before; null
// forgets them. DialogBox, LoadIcon and the common dialog's templates look them up there.
void RegisterModuleResources(HINSTANCE hInstance, const MODULERESOURCES* resources);
