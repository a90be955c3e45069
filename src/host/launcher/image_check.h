// Whether a file is a self-extracting image of this kind at all, checked before any program
// starts, in every mode: the MZ signature, the configuration block at its fixed place, and an
// archive offset that points behind that block.
#pragma once

#include <string>

namespace host::launcher {

// Empty when the file may be run, else the reason it is refused (exit code 2), for a line
// "PATH: reason": it cannot be read, it is no regular file, or no image of this kind. A file
// that passes may still be damaged: the program's own checks come after this one.
std::string ImageProblem(const std::string& path);

} // namespace host::launcher
