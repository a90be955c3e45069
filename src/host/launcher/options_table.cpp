/*
 * Keeps the command line's options in one constant table and answers questions about it: lookup by
 * long name or letter, the label of an option, the modes that take it, and formatted help. The
 * lookups return pointers into the table, which lives as long as the program, so callers have
 * nothing to free. OptionHelp walks the table in order, takes each label from OptionLabel, adds a
 * note from ModesText where needed and lets Fill wrap the result.
 */
#include "launcher/options_table.h"

#include <array>

namespace host::launcher {
namespace {

constexpr unsigned MODE_SCAN = MODE_LIST | MODE_TEST | MODE_EXTRACT; // the modes that report
constexpr unsigned MODE_SELECT = MODE_SCAN | MODE_PRINT;             // the modes that pick members

// The order need not follow OptionId, since no lookup here goes by position. --machine and --env
// carry MODE_RUN | MODE_EXTRACT, so --help lists them with the run's options and not again among
// the batch ones.
constexpr std::array TABLE = {
    OptionEntry{OptionId::List, 'l', "list", nullptr, nullptr, MODE_LIST,
                "show the configuration block, the notice and every member"},
    OptionEntry{OptionId::Test, 't', "test", nullptr, nullptr, MODE_TEST,
                "decode every member and check its CRC; writes nothing"},
    OptionEntry{OptionId::Extract, 'x', "extract", nullptr, nullptr, MODE_EXTRACT,
                "extract without asking; the notice is answered Yes"},
    OptionEntry{OptionId::Print, 'p', "print", nullptr, nullptr, MODE_PRINT,
                "write the members' data to standard output"},
    OptionEntry{OptionId::ExportLzh, '\0', "export-lzh", "FILE", nullptr, MODE_EXPORT,
                "write the embedded archive to FILE as a plain .lzh"},

    OptionEntry{OptionId::Help, 'h', "help", nullptr, nullptr, MODE_ANY, "show this help"},
    OptionEntry{OptionId::Version, 'V', "version", nullptr, nullptr, MODE_ANY, "show the version"},
    OptionEntry{OptionId::CodePage, '\0', "code-page", "NAME", nullptr, MODE_ANY,
                "ANSI code page of the DOS side (default: CP932)"},

    OptionEntry{OptionId::Machine, '\0', "machine", "DIR", nullptr, MODE_RUN | MODE_EXTRACT,
                "host folder of drive C: (default: $XDG_DATA_HOME/quorvane/drive_c or "
                "~/.local/share/quorvane/drive_c)"},
    OptionEntry{OptionId::Env, '\0', "env", "NAME=VALUE", nullptr, MODE_RUN | MODE_EXTRACT,
                "set a variable of the DOS environment (repeatable); NAME= sets it empty, NAME "
                "removes it"},
    OptionEntry{OptionId::Work, 'C', "work", "DIR", nullptr, MODE_RUN,
                "host folder of drive D:, the current drive (default: .)"},
    OptionEntry{OptionId::Ui, '\0', "ui", "UI", "gui tty script", MODE_RUN,
                "gui, tty or script (default: gui on a desktop, tty on a terminal, else "
                "script)"},
    OptionEntry{OptionId::Scale, '\0', "scale", "N", nullptr, MODE_RUN,
                "graphical display: N screen pixels per pixel (default: by screen)"},
    OptionEntry{OptionId::Script, '\0', "script", "FILE", nullptr, MODE_RUN,
                "script display: the user's actions (-: standard input)"},
    OptionEntry{OptionId::Transcript, '\0', "transcript", "FILE", nullptr, MODE_RUN,
                "what is shown, as JSON Lines (-: standard output)"},
    OptionEntry{OptionId::Memory, '\0', "memory", "KIB", nullptr, MODE_RUN,
                "global memory of the machine in KiB (at most 4194304)"},
    OptionEntry{OptionId::AllowRun, '\0', "allow-run", nullptr, nullptr, MODE_RUN,
                "let the command after extraction start host programs"},

    OptionEntry{OptionId::Output, 'o', "output", "DIR", nullptr, MODE_EXTRACT,
                "extract below DIR (default: .), each image into DIR/<name>/"},
    OptionEntry{OptionId::Here, '\0', "here", nullptr, nullptr, MODE_EXTRACT,
                "one IMAGE straight into DIR, without its own folder"},
    OptionEntry{OptionId::Overwrite, '\0', "overwrite", "WHEN", "never all newer", MODE_EXTRACT,
                "never (keep existing files, the default), all, or newer (replace older ones)"},
    OptionEntry{OptionId::KeepGoing, '\0', "keep-going", nullptr, nullptr, MODE_EXTRACT,
                "go on with the next member after one fails"},
    OptionEntry{OptionId::KeepBroken, '\0', "keep-broken", nullptr, nullptr, MODE_EXTRACT,
                "keep a member that fails its CRC as NAME.EXT.crc-error"},
    OptionEntry{OptionId::Include, '\0', "include", "PATTERN", nullptr, MODE_SELECT,
                "only members matching PATTERN (* and ?, any case; repeatable)"},
    OptionEntry{OptionId::Exclude, '\0', "exclude", "PATTERN", nullptr, MODE_SELECT,
                "leave out members matching PATTERN (repeatable)"},
    OptionEntry{OptionId::Json, '\0', "json", nullptr, nullptr, MODE_SCAN,
                "one JSON object per image on standard output"},
    OptionEntry{OptionId::Quiet, 'q', "quiet", nullptr, nullptr, MODE_SCAN, "only errors"},
    OptionEntry{OptionId::Verbose, 'v', "verbose", nullptr, nullptr, MODE_SCAN,
                "one line per member"},
    OptionEntry{OptionId::Jobs, '\0', "jobs", "N", nullptr, MODE_SCAN,
                "N images at a time, each in its own process"},
    OptionEntry{OptionId::FilesFrom, '\0', "files-from", "FILE", nullptr, MODE_SCAN,
                "read more IMAGEs from FILE, one a line (-: standard input)"},
    OptionEntry{OptionId::Null, '\0', "null", nullptr, nullptr, MODE_SCAN,
                "--files-from names end with a NUL byte, not a line end"},
};

constexpr size_t HELP_WIDTH = 80;
constexpr size_t LABEL_COLUMN = 24; // where the help text starts

// Words of `text` filled into lines from `indent` to HELP_WIDTH; the first line continues
// `line`.
std::string Fill(std::string line, const std::string& text, size_t indent) {
    std::string out;
    size_t at = 0;
    bool first = true;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        end = end == std::string::npos ? text.size() : end;
        const std::string word = text.substr(at, end - at);
        // The 1 is the blank before the word, so a line may be exactly 80 wide. The first word
        // after the label or after a break skips this test: an overlong word overruns its line
        // instead of leaving an empty one before it.
        if (!first && line.size() + 1 + word.size() > HELP_WIDTH) {
            out += line + "\n";
            line = std::string(indent, ' ');
            first = true;
        }
        line += (first ? "" : " ") + word;
        first = false;
        // Steps over one blank only, so a second blank in a row makes an empty word and is kept.
        // After the last word this lies past the end and stops the loop.
        at = end + 1;
    }
    return out + line + "\n";
}

} // namespace

std::span<const OptionEntry> AllOptions() {
    return TABLE;
}

// Goes by id, because modes cannot tell: --output also has just MODE_EXTRACT but chooses no mode.
// A new mode flag must be added here, or it would be listed as an ordinary option.
bool IsModeFlag(const OptionEntry& option) {
    return option.id == OptionId::List || option.id == OptionId::Test ||
           option.id == OptionId::Extract || option.id == OptionId::Print ||
           option.id == OptionId::ExportLzh;
}

const OptionEntry* FindLong(std::string_view name) {
    for (const OptionEntry& option : TABLE) {
        if (name == option.longName) {
            return &option;
        }
    }
    return nullptr;
}

const OptionEntry* FindShort(char letter) {
    for (const OptionEntry& option : TABLE) {
        // Entries without a letter store '\0', so without the first test a search for '\0' would
        // return --export-lzh, the first of them. Case counts: 'v' is --verbose, 'V' is --version.
        if (letter != '\0' && letter == option.shortName) {
            return &option;
        }
    }
    return nullptr;
}

std::string OptionLabel(const OptionEntry& option) {
    std::string label;
    if (option.shortName != '\0') {
        label = std::string("-") + option.shortName + ", ";
    }
    label += std::string("--") + option.longName;
    if (option.valueName != nullptr) {
        label += std::string(" ") + option.valueName;
    }
    return label;
}

std::string ModesText(unsigned modes) {
    // Only the run bit alone gets this wording; MODE_RUN | MODE_EXTRACT is put together below as
    // "a run and -x".
    if (modes == MODE_RUN) {
        return "a run (no -l, -t, -x, -p or --export-lzh)";
    }
    std::string text;
    for (const OptionEntry& option : TABLE) {
        // A mode flag has a single bit in modes, so this picks the flags whose mode is in the set:
        // MODE_SCAN gives "-l, -t, -x", and MODE_EXPORT, which has no letter, gives
        // "--export-lzh".
        if (IsModeFlag(option) && (modes & option.modes) != 0) {
            text += (text.empty() ? "" : ", ") + std::string(option.shortName != '\0' ? "-" : "--");
            text += option.shortName != '\0' ? std::string(1, option.shortName) : option.longName;
        }
    }
    return (modes & MODE_RUN) != 0 ? "a run and " + text : text;
}

std::string OptionHelp(unsigned all, unsigned none, bool modeFlags) {
    std::string out;
    for (const OptionEntry& option : TABLE) {
        // The entry must be of the wanted kind, have every bit of all and share no bit with none.
        // A zero in either mask makes its test pass for every entry.
        if (IsModeFlag(option) != modeFlags || (option.modes & all) != all ||
            (option.modes & none) != 0) {
            continue;
        }
        std::string help = option.help;
        // A batch option that only some batch modes take says which.
        const unsigned batchModes = option.modes & MODE_BATCH;
        // MODE_BATCH without MODE_EXPORT is 62 - 32 = 30, the same as MODE_SELECT, so --include
        // and --exclude get no note, while --json gets [-l, -t, -x] and --output gets [-x].
        if (!modeFlags && (option.modes & MODE_RUN) == 0 && batchModes != 0 &&
            batchModes != (MODE_BATCH & ~MODE_EXPORT) && option.modes != MODE_ANY) {
            help += " [" + ModesText(batchModes) + "]";
        }
        std::string line = "  " + OptionLabel(option);
        // A label line of up to 22 characters keeps two blanks before the help text, as the 19 of
        // "  --files-from FILE" do; a longer one stands alone and the text starts on the next
        // line.
        if (line.size() + 2 > LABEL_COLUMN) {
            out += line + "\n";
            line.clear();
        }
        // Only pads, never cuts, because a longer line was cleared above. It puts the first line
        // of text in the same column as the lines Fill indents.
        line.resize(LABEL_COLUMN, ' ');
        out += Fill(line, help, LABEL_COLUMN);
    }
    return out;
}

} // namespace host::launcher
