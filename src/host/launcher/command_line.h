// Reading the command line against the option table: the mode, the options in any order before
// IMAGE (bundled short options, --opt=value and --opt value, -- ends them), the operands, and
// in a run the words after IMAGE that are the program's.
#pragma once

#include "launcher/options_table.h"

#include <string>
#include <vector>

namespace host::launcher {

struct ParsedOption {
    const OptionEntry* entry = nullptr;
    std::string word;  // as the user wrote it ("-o", "--output=x"), for messages
    std::string value; // empty for a flag
};

struct CommandLine {
    unsigned mode = MODE_RUN;          // one bit of ModeBits
    std::string modeWord;              // the mode flag as written; empty in a run
    std::string exportPath;            // --export-lzh FILE
    std::vector<ParsedOption> options; // in order; the mode flag, -h and -V are not among them
    // A run: IMAGE alone. The batch modes: the IMAGEs and member patterns, in order; options
    // may stand between them, as with getopt_long.
    std::vector<std::string> operands;
    std::vector<std::string> programArgs; // a run: every word after IMAGE
    std::vector<std::string> warnings;    // one line each, without "quorvane: "
    std::string error;                    // set: refused (exit 2), one line
    bool help = false;
    bool version = false;
};

// Reads argv[1...]. Checks the option names, their place and their mode, not their values.
CommandLine ParseCommandLine(int argc, char** argv);

} // namespace host::launcher
