// The one error type of the builder: a message for the user and the exit code it leads to.
#pragma once

#include <stdexcept>
#include <string>

namespace qbuild {

enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_INPUT = 1,  // an input cannot be read or cannot be stored as asked
    EXIT_USAGE = 2,  // the command line is wrong
    EXIT_OUTPUT = 3, // the output cannot be written
};

class BuildError : public std::runtime_error {
  public:
    BuildError(ExitCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    ExitCode Code() const { return code_; }

  private:
    ExitCode code_;
};

} // namespace qbuild
