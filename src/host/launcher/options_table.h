// Every option of the command line in one table: the launcher's run and the batch modes parse
// from it, --help is printed from it, and the man page and the shell completions are checked
// against it.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace host::launcher {

// The modes of the command line, as bits: an option names every mode that takes it.
enum ModeBits : unsigned {
    MODE_RUN = 1u << 0, // the dialog run: quorvane [OPTION...] IMAGE [ARG...]
    MODE_LIST = 1u << 1,
    MODE_TEST = 1u << 2,
    MODE_EXTRACT = 1u << 3,
    MODE_PRINT = 1u << 4,
    MODE_EXPORT = 1u << 5,
    MODE_BATCH = MODE_LIST | MODE_TEST | MODE_EXTRACT | MODE_PRINT | MODE_EXPORT,
    MODE_ANY = MODE_RUN | MODE_BATCH,
};

enum class OptionId {
    // The mode flags; none of them: a run.
    List,
    Test,
    Extract,
    Print,
    ExportLzh,
    // Every mode.
    Help,
    Version,
    CodePage,
    // The run.
    Machine,
    Work,
    Ui,
    Scale,
    Script,
    Transcript,
    Memory,
    Env,
    AllowRun,
    // The batch modes.
    Output,
    Here,
    Overwrite,
    KeepGoing,
    KeepBroken,
    Include,
    Exclude,
    Json,
    Quiet,
    Verbose,
    Jobs,
    FilesFrom,
    Null,
};

struct OptionEntry {
    OptionId id;
    char shortName;        // '\0': none
    const char* longName;  // without the leading "--"
    const char* valueName; // null: a flag
    const char* choices;   // the values it takes, space-separated; null: any
    unsigned modes;        // ModeBits; for a mode flag: the mode it chooses
    const char* help;
};

// The whole table, in the order --help shows it.
std::span<const OptionEntry> AllOptions();
bool IsModeFlag(const OptionEntry& option);
// The option of that long name ("output", no dashes) or short letter; null when none.
const OptionEntry* FindLong(std::string_view name);
const OptionEntry* FindShort(char letter);

// "-o, --output DIR" or "--json", as --help and the messages show it.
std::string OptionLabel(const OptionEntry& option);
// The modes that take an option, as a user would type them: "-x" or "-l, -t, -x" or "a run".
std::string ModesText(unsigned modes);

// One part of --help, two columns, no line wider than 80: the mode flags, or the other options
// taken by every mode of `all` and by none of `none`.
std::string OptionHelp(unsigned all, unsigned none, bool modeFlags);

} // namespace host::launcher
