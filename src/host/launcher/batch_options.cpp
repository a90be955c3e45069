/*
 * Turns a parsed command line into the record a batch run works from, and turns that record back
 * into words for a child process. BatchOptionsFrom sends the options one by one through Apply,
 * then reads the --files-from list, and last checks which settings go together. That order
 * matters: the checks need the final list of images, whether they came from operands or from the
 * list. A failure returns false with its message in error and may leave the record partly filled.
 */
#include "launcher/batch_options.h"

#include "kernel/environment.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane::batch {
namespace {

using host::launcher::OptionId;

// Only digits and at most four of them reach stoul, so it can neither throw nor overflow: "0016"
// gives 16, while "10000", "-1" and "" are refused. "0" is stored but still returns false.
bool ParseJobs(const std::string& text, unsigned* jobs) {
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *jobs = static_cast<unsigned>(std::stoul(text));
    return *jobs > 0;
}

// The match is exact, so "All" is refused; an unknown word leaves *overwrite as it was.
bool ParseOverwrite(const std::string& text, Overwrite* overwrite) {
    static const std::pair<const char*, Overwrite> WORDS[] = {
        {"never", Overwrite::Never}, {"all", Overwrite::All}, {"newer", Overwrite::Newer}};
    for (const auto& [word, value] : WORDS) {
        if (text == word) {
            *overwrite = value;
            return true;
        }
    }
    return false;
}

// A value equal to none of the four constants, zero included, means List.
Mode ModeOf(unsigned bits) {
    switch (bits) {
    case host::launcher::MODE_TEST:
        return Mode::Test;
    case host::launcher::MODE_EXTRACT:
        return Mode::Extract;
    case host::launcher::MODE_PRINT:
        return Mode::Print;
    case host::launcher::MODE_EXPORT:
        return Mode::ExportLzh;
    default:
        return Mode::List;
    }
}

// stat follows symbolic links, so a link to a file counts, and so does a device or pipe. A path
// that stat cannot reach counts as no file, which turns a later operand into a member pattern.
bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The image names of --files-from: one a line (a '\r' before the line end is dropped), or
// NUL-separated; empty entries are skipped.
bool ReadNameList(const std::string& path, bool nul, std::vector<std::string>* names,
                  std::string* error) {
    const int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::string text;
    char buffer[65536];
    // A failed open starts at -1, so the loop is skipped and the error branch below reports the
    // cause.
    ssize_t got = fd < 0 ? -1 : 0;
    // A read interrupted by a signal is tried again; its -1 becomes an append of zero bytes. The
    // loop ends with got at 0 for end of input or -1 for a real error.
    while (fd >= 0 &&
           ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))) {
        text.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
    }
    // Saved before close, which may change errno.
    const int cause = got < 0 ? errno : 0;
    if (fd > STDIN_FILENO) {
        close(fd);
    }
    if (got < 0) {
        *error = "--files-from: cannot read '" + path + "': " + std::strerror(cause);
        return false;
    }
    const char separator = nul ? '\0' : '\n';
    // The last entry needs no separator: "a\n\nb" gives "a" from 0 to 1, an empty entry at 2 that
    // is skipped, and "b" from 3 to the end; at then becomes 5 and the loop stops.
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(separator, at);
        end = end == std::string::npos ? text.size() : end;
        std::string name = text.substr(at, end - at);
        // In a NUL-separated list a '\r' can belong to the name, so it stays.
        if (!nul && name.ends_with('\r')) {
            name.pop_back();
        }
        if (!name.empty()) {
            names->push_back(name);
        }
        at = end + 1;
    }
    return true;
}

// One option into the record; false with a one-line error for a value it does not take.
bool Apply(const host::launcher::ParsedOption& option, BatchOptions* options, std::string* error) {
    const std::string& value = option.value;
    switch (option.entry->id) {
    case OptionId::Json:
        options->json = true;
        break;
    // Quiet and Verbose set the same field, so the later one on the command line wins.
    case OptionId::Quiet:
        options->verbosity = Verbosity::Quiet;
        break;
    case OptionId::Verbose:
        options->verbosity = Verbosity::Verbose;
        break;
    case OptionId::KeepGoing:
        options->keepGoing = true;
        break;
    case OptionId::KeepBroken:
        options->keepBroken = true;
        break;
    case OptionId::Here:
        options->here = true;
        break;
    case OptionId::Output:
        // In the record an empty outDir means the current directory, so an empty value given by
        // hand is refused instead of silently meaning that.
        if (value.empty()) {
            *error = "-o needs a folder";
            return false;
        }
        options->outDir = value;
        break;
    case OptionId::Overwrite:
        if (!ParseOverwrite(value, &options->overwrite)) {
            *error = "--overwrite takes never, all or newer, not '" + value + "'";
            return false;
        }
        break;
    case OptionId::Jobs:
        if (!ParseJobs(value, &options->jobs)) {
            *error = "--jobs takes a positive number, not '" + value + "'";
            return false;
        }
        break;
    case OptionId::Machine:
        options->machineDir = value;
        break;
    case OptionId::Env:
        if (!host::CheckEnvSetting(value, error)) {
            return false;
        }
        options->env.push_back(value);
        break;
    case OptionId::CodePage:
        options->codePage = value;
        break;
    case OptionId::Include:
        options->include.push_back(value);
        break;
    case OptionId::Exclude:
        options->exclude.push_back(value);
        break;
    default:
        break; // --files-from and --null are read once every option is known
    }
    return true;
}

} // namespace

// The lists in options are appended to and not cleared, so a record that already holds images or
// patterns keeps them.
bool BatchOptionsFrom(const host::launcher::CommandLine& line, BatchOptions* options,
                      std::string* error) {
    options->mode = ModeOf(line.mode);
    options->exportPath = line.exportPath;
    options->help = line.help;
    std::string filesFrom;
    bool nul = false;
    for (const host::launcher::ParsedOption& option : line.options) {
        if (!Apply(option, options, error)) {
            return false;
        }
        // The last --files-from wins. The list is read after the loop because --null may follow it
        // and changes how it is split.
        filesFrom = option.entry->id == OptionId::FilesFrom ? option.value : filesFrom;
        nul = nul || option.entry->id == OptionId::Null;
    }
    if (nul && filesFrom.empty()) {
        *error = "--null goes with --files-from";
        return false;
    }
    // The first operand is an IMAGE; a later one is another IMAGE when it names a file, else a
    // member pattern.
    std::vector<std::string> patterns;
    // The first operand is taken without a look at the disk, so a missing image stays an image and
    // does not turn into a pattern. A later "*.txt" is a pattern unless a file has exactly that
    // name.
    for (size_t i = 0; i < line.operands.size(); ++i) {
        const std::string& word = line.operands[i];
        (i == 0 || IsFile(word) ? options->images : patterns).push_back(word);
    }
    // These images follow the ones from the operands and are not tested with IsFile.
    if (!filesFrom.empty() && !ReadNameList(filesFrom, nul, &options->images, error)) {
        return false;
    }
    if (options->images.empty()) {
        *error = "no IMAGE given (try --help)";
        return false;
    }
    // With several images a leftover word could as well be a mistyped image name, so it is
    // refused.
    if (!patterns.empty() && options->images.size() > 1) {
        *error = "'" + patterns.front() + "' names no file; with several IMAGEs, member " +
                 "patterns go in --include";
        return false;
    }
    // From here on the operand patterns count as --include patterns, which the --export-lzh check
    // below relies on.
    options->include.insert(options->include.end(), patterns.begin(), patterns.end());
    const bool single = options->mode == Mode::Print || options->mode == Mode::ExportLzh;
    if (single && options->images.size() > 1) {
        *error = line.modeWord + " takes one IMAGE";
        return false;
    }
    if (options->mode == Mode::ExportLzh && !options->include.empty()) {
        *error = "--export-lzh writes the whole archive; it takes no member patterns";
        return false;
    }
    if (options->here && options->images.size() > 1) {
        *error = "--here puts one IMAGE into the output folder itself; several IMAGEs each get "
                 "a folder of their own";
        return false;
    }
    return true;
}

// Each value shares one word with its option, so spaces in a pattern or path need no quoting as
// long as the words are passed on as separate arguments.
std::vector<std::string> ChildArguments(const BatchOptions& options, const std::string& image,
                                        const std::string& outDir) {
    // The words stand in the order of the first values of Mode, which index them; reordering the
    // enum would start the child in another mode.
    static const char* const MODE_WORDS[] = {"--list", "--test", "--extract", "--print"};
    std::vector<std::string> args = {MODE_WORDS[static_cast<int>(options.mode) % 4]};
    if (options.json) {
        args.push_back("--json");
    }
    if (options.verbosity == Verbosity::Quiet) {
        args.push_back("-q");
    } else if (options.verbosity == Verbosity::Verbose) {
        args.push_back("-v");
    }
    if (!options.codePage.empty()) {
        args.push_back("--code-page=" + options.codePage);
    }
    for (const std::string& pattern : options.include) {
        args.push_back("--include=" + pattern);
    }
    for (const std::string& pattern : options.exclude) {
        args.push_back("--exclude=" + pattern);
    }
    if (options.mode == Mode::Extract) {
        // Indexed by the value of Overwrite, so both must keep the same order.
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
        // The child's folder is already the image's own.
        args.push_back("--here");
        // outDir is the folder of this one image and takes the place of options.outDir, the folder
        // above it.
        args.push_back("--output=" + outDir);
    }
    // Ends the options, so an image whose name begins with '-' is still read as an operand.
    args.push_back("--");
    args.push_back(image);
    return args;
}

} // namespace quorvane::batch
