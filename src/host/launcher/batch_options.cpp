#include "launcher/batch_options.h"

#include <optional>

namespace quorvane::batch {
namespace {

struct ModeFlag {
    const char* shortName;
    const char* longName;
    Mode mode;
};
constexpr ModeFlag MODES[] = {
    {"-l", "--list", Mode::List},
    {"-t", "--test", Mode::Test},
    {"-x", "--extract", Mode::Extract},
    {"-p", "--print", Mode::Print},
};

// Options that take a value, and the modes they belong to.
bool TakesValue(const std::string& name) {
    return name == "-o" || name == "--overwrite" || name == "--jobs" || name == "--machine" ||
           name == "--env" || name == "--include" || name == "--exclude";
}

bool ParseJobs(const std::string& text, unsigned* jobs) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *jobs = static_cast<unsigned>(std::stoul(text));
    return *jobs > 0;
}

} // namespace

bool IsModeFlag(const char* word) {
    const std::string text = word;
    for (const ModeFlag& flag : MODES) {
        if (text == flag.shortName || text == flag.longName) {
            return true;
        }
    }
    return false;
}

bool ParseBatchOptions(int argc, char** argv, BatchOptions* options, std::string* error) {
    const std::string modeWord = argv[1];
    for (const ModeFlag& flag : MODES) {
        if (modeWord == flag.shortName || modeWord == flag.longName) {
            options->mode = flag.mode;
        }
    }
    const bool extract = options->mode == Mode::Extract;
    bool onlyImages = false;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (onlyImages || arg.empty() || arg[0] != '-' || arg == "-") {
            options->images.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyImages = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        const size_t equals = arg.find('=');
        if (arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (TakesValue(name) && !value) {
            if (i + 1 >= argc) {
                *error = "option '" + name + "' needs an argument";
                return false;
            }
            value = argv[++i];
        }
        const bool forExtract = name == "-o" || name == "--overwrite" || name == "--keep-going" ||
                                name == "--keep-broken" || name == "--machine" || name == "--env";
        if (forExtract && !extract) {
            *error = "option '" + name + "' belongs to --extract (try --help)";
            return false;
        }
        if ((name == "-q" || name == "-v") && options->mode == Mode::List) {
            *error = "option '" + name + "' belongs to --test and --extract (try --help)";
            return false;
        }
        if (name == "--help") {
            options->help = true;
            return true;
        }
        if (name == "--include" || name == "--exclude") {
            (name == "--include" ? options->include : options->exclude).push_back(*value);
        } else if (name == "--json") {
            options->json = true;
        } else if (name == "-q" || name == "--quiet") {
            options->verbosity = Verbosity::Quiet;
        } else if (name == "-v" || name == "--verbose") {
            options->verbosity = Verbosity::Verbose;
        } else if (name == "--keep-going") {
            options->keepGoing = true;
        } else if (name == "--keep-broken") {
            options->keepBroken = true;
        } else if (name == "-o") {
            if (value->empty()) {
                *error = "-o needs a folder";
                return false;
            }
            options->outDir = *value;
        } else if (name == "--overwrite") {
            if (*value == "never") {
                options->overwrite = Overwrite::Never;
            } else if (*value == "all") {
                options->overwrite = Overwrite::All;
            } else if (*value == "newer") {
                options->overwrite = Overwrite::Newer;
            } else {
                *error = "--overwrite takes never, all or newer, not '" + *value + "'";
                return false;
            }
        } else if (name == "--jobs") {
            if (!ParseJobs(*value, &options->jobs)) {
                *error = "--jobs takes a positive number, not '" + *value + "'";
                return false;
            }
        } else if (name == "--machine") {
            options->machineDir = *value;
        } else if (name == "--env") {
            if (value->empty() || value->front() == '=') {
                *error = "--env takes NAME=VALUE, NAME= or NAME, not '" + *value + "'";
                return false;
            }
            options->env.push_back(*value);
        } else {
            *error = "unknown option '" + arg + "' for " + modeWord + " (try --help)";
            return false;
        }
    }
    if (options->images.empty()) {
        *error = "no IMAGE given (try --help)";
        return false;
    }
    return true;
}

std::vector<std::string> ChildArguments(const BatchOptions& options, const std::string& image,
                                        const std::string& outDir) {
    static const char* const MODE_WORDS[] = {"--list", "--test", "--extract", "--print"};
    std::vector<std::string> args = {MODE_WORDS[static_cast<int>(options.mode)]};
    for (const std::string& pattern : options.include) {
        args.push_back("--include=" + pattern);
    }
    for (const std::string& pattern : options.exclude) {
        args.push_back("--exclude=" + pattern);
    }
    if (options.json) {
        args.push_back("--json");
    }
    if (options.verbosity == Verbosity::Quiet) {
        args.push_back("-q");
    } else if (options.verbosity == Verbosity::Verbose) {
        args.push_back("-v");
    }
    if (options.mode == Mode::Extract) {
        static const char* const POLICIES[] = {"never", "all", "newer"};
        args.push_back("--overwrite=" + std::string(POLICIES[static_cast<int>(options.overwrite)]));
        if (options.keepGoing) {
            args.push_back("--keep-going");
        }
        if (options.keepBroken) {
            args.push_back("--keep-broken");
        }
        if (!options.machineDir.empty()) {
            args.push_back("--machine=" + options.machineDir);
        }
        for (const std::string& entry : options.env) {
            args.push_back("--env=" + entry);
        }
        args.push_back("-o");
        args.push_back(outDir);
    }
    args.push_back("--");
    args.push_back(image);
    return args;
}

} // namespace quorvane::batch
