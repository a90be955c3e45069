// The batch mode's command line.
#pragma once

#include "launcher/command_line.h"

#include <string>
#include <vector>

namespace quorvane::batch {

// Print writes the selected members' data to standard output; ExportLzh writes the embedded
// archive as a plain .lzh file to exportPath.
enum class Mode { List, Test, Extract, Print, ExportLzh };
enum class Overwrite { Never, All, Newer };
enum class Verbosity { Quiet, Normal, Verbose };

// Exit codes of the batch modes; with several images the highest wins.
constexpr int EXIT_OK = 0;
constexpr int EXIT_MEMBER_FAILED = 1; // CRC, create, write
constexpr int EXIT_USAGE = 2;         // a wrong command line or an unreadable IMAGE
constexpr int EXIT_BAD_ARCHIVE = 3;   // not an image, the scan pass fails, a wrong check word

struct BatchOptions {
    Mode mode = Mode::List;
    bool json = false;
    Verbosity verbosity = Verbosity::Normal;
    std::string outDir; // empty: the current directory
    Overwrite overwrite = Overwrite::Never;
    bool keepGoing = false;
    bool keepBroken = false;
    unsigned jobs = 1;
    std::string machineDir;       // empty: the launcher's default
    std::vector<std::string> env; // NAME=VALUE, NAME= or NAME, in order
    std::vector<std::string> images;
    // Member selection (--include, --exclude; with one image the words after it are includes):
    // DOS-style * and ?, case-insensitive, against the member's name and its DOS path.
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    std::string exportPath; // --export-lzh FILE
    bool help = false;      // --help: print the usage and nothing else
    std::string codePage;   // empty: the machine's default
    bool here = false;      // --here: one image straight into outDir, without a folder of its own
    // Extract: each image's host folder below outDir, one per image, in order (filled by the
    // batch run: DIR/<name>, DIR/<name>-2, ...); empty for one image run in this process.
    std::vector<std::string> imageDirs;
};

// The batch options of a command line read against the option table (its mode one of the
// batch modes): values checked, operands split into IMAGEs and member patterns, --files-from
// read; false with a one-line error.
bool BatchOptionsFrom(const host::launcher::CommandLine& line, BatchOptions* options,
                      std::string* error);
// The words that give these options to a child process running one image into outDir.
std::vector<std::string> ChildArguments(const BatchOptions& options, const std::string& image,
                                        const std::string& outDir);

} // namespace quorvane::batch
