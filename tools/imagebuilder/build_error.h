// The one error type of the builder: a message for the user and the exit code it leads to.
#pragma once

#include <stdexcept>
#include <string>

namespace qbuild {

enum ExitCode : int {
    kExitOk = 0,
    kExitInput = 1,  // an input cannot be read or cannot be stored as asked
    kExitUsage = 2,  // the command line is wrong
    kExitOutput = 3, // the output cannot be written
};

class BuildError : public std::runtime_error {
  public:
    BuildError(ExitCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ExitCode code() const { return code_; }

  private:
    ExitCode code_;
};

} // namespace qbuild
