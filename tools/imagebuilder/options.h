// The command line of quorvane-build.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image.h"
#include "lzh_encoder.h"

namespace qbuild {

struct Options {
    std::filesystem::path output;
    std::vector<std::string> inputs;
    std::filesystem::path baseDir;     // -C: inputs are looked up from here
    SfxSettings sfx;                   // strings already in CP932 and within their limits
    std::optional<std::string> notice; // the notice text in CP932, CR LF line ends
    bool stored = false;               // --method lh0
    Method method = Method::LH5;
    bool lzhOnly = false;
    int verbosity = 1; // 0 quiet, 1 normal, 2 verbose
    unsigned jobs = 0; // -j: encoding threads; 0 for one per core
    bool help = false;
    bool version = false;
};

// Throws BuildError(EXIT_USAGE) with a message that names the offending option.
Options ParseOptions(const std::vector<std::string>& args);

std::string UsageText();
const char* BuilderVersion();

} // namespace qbuild
