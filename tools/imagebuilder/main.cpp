// quorvane-build: writes self-extracting LZH images for the runtime.
#include <iostream>
#include <unistd.h>

#include "build_error.h"
#include "builder.h"
#include "options.h"

// Turns the arguments into Options, answers --help and --version on standard output before
// anything is built, and otherwise passes control to BuildOutput with standard error as its
// stream. A BuildError sets the exit status through its own code; any other standard exception,
// such as std::bad_alloc, ends with EXIT_INPUT.
int main(int argc, char** argv) {
    using namespace qbuild;
    try {
        const Options options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << UsageText();
            return EXIT_OK;
        }
        if (options.version) {
            std::cout << "quorvane-build " << BuilderVersion() << "\n";
            return EXIT_OK;
        }
        BuildOutput(options, std::cerr, ::isatty(STDERR_FILENO) != 0);
        return EXIT_OK;
    } catch (const BuildError& e) {
        std::cerr << "quorvane-build: " << e.what() << "\n";
        return e.Code();
    } catch (const std::exception& e) {
        std::cerr << "quorvane-build: " << e.what() << "\n";
        return EXIT_INPUT;
    }
}
