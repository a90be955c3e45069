#include "launcher/command_line.h"

#include <algorithm>

namespace host::launcher {
namespace {

// The options a word after IMAGE spells ("--list", "--ui=tty", "-lv"); empty when it is none
// of ours, such as the program's own -n, -c- or a destination.
std::vector<const OptionEntry*> OptionsInWord(const std::string& word) {
    std::vector<const OptionEntry*> found;
    if (word.starts_with("--")) {
        if (const OptionEntry* entry = FindLong(word.substr(2, word.find('=') - 2))) {
            found.push_back(entry);
        }
        return found;
    }
    if (word.size() < 2 || word[0] != '-') {
        return found;
    }
    for (size_t j = 1; j < word.size(); ++j) {
        const OptionEntry* entry = FindShort(word[j]);
        if (entry == nullptr) {
            return {}; // a letter that is not ours: the word is the program's
        }
        found.push_back(entry);
        if (entry->valueName != nullptr) {
            break; // the rest of the word is its value
        }
    }
    return found;
}

// The words after IMAGE of a run go to the program; the ones that look like ours are said.
void CheckProgramArgs(CommandLine* line) {
    for (const std::string& word : line->programArgs) {
        const std::vector<const OptionEntry*> entries = OptionsInWord(word);
        for (const OptionEntry* entry : entries) {
            if (IsModeFlag(*entry)) {
                line->error = "'" + word + "' comes after IMAGE, where it would be the " +
                              "program's; put it first: quorvane " +
                              word.substr(0, word.find('=')) + " [OPTION...] IMAGE";
                return;
            }
        }
        if (!entries.empty()) {
            line->warnings.push_back("warning: '" + word +
                                     "' comes after IMAGE and went to the program's command "
                                     "line; options go before IMAGE");
        }
    }
    const std::vector<std::string>& args = line->programArgs;
    if (!args.empty() && !args.front().starts_with("-")) {
        line->warnings.push_back("warning: the program never takes its first word as the "
                                 "destination, so '" +
                                 args.front() + "' is not used; put an option before it (-c " +
                                 args.front() + ")");
    }
}

class Parser {
  public:
    Parser(int argc, char** argv) : argc_(argc), argv_(argv) {}

    CommandLine Run() {
        bool optionsEnded = false;
        for (at_ = 1; at_ < argc_ && line_.error.empty(); ++at_) {
            const std::string arg = argv_[at_];
            if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
                line_.operands.push_back(arg);
                if (line_.mode == MODE_RUN) {
                    for (++at_; at_ < argc_; ++at_) {
                        line_.programArgs.push_back(argv_[at_]);
                    }
                }
                continue;
            }
            if (arg == "--") {
                optionsEnded = true;
            } else if (arg.starts_with("--")) {
                Long(arg);
            } else {
                Bundle(arg);
            }
        }
        if (line_.error.empty() && !line_.help && !line_.version) {
            Check();
        }
        return line_;
    }

  private:
    void Long(const std::string& arg) {
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionEntry* entry = FindLong(name);
        if (entry == nullptr) {
            line_.error = "unknown option '--" + name + "' (try --help)";
            return;
        }
        if (entry->valueName == nullptr) {
            if (equals != std::string::npos) {
                line_.error = "option '--" + name + "' takes no value";
                return;
            }
            Take(entry, arg, "");
            return;
        }
        if (equals != std::string::npos) {
            Take(entry, arg, arg.substr(equals + 1));
        } else if (NextValue(entry, "--" + name)) {
            Take(entry, arg, argv_[at_]);
        }
    }

    // -lv, -xq, -oDIR, -o=DIR, -o DIR.
    void Bundle(const std::string& arg) {
        for (size_t j = 1; j < arg.size() && line_.error.empty(); ++j) {
            const OptionEntry* entry = FindShort(arg[j]);
            const std::string word = std::string("-") + arg[j];
            if (entry == nullptr) {
                line_.error = "unknown option '" + word + "'" +
                              (arg.size() > 2 ? " in '" + arg + "'" : std::string()) +
                              " (try --help)";
                return;
            }
            if (entry->valueName == nullptr) {
                Take(entry, word, "");
                continue;
            }
            std::string rest = arg.substr(j + 1);
            if (!rest.empty()) {
                Take(entry, arg, rest.front() == '=' ? rest.substr(1) : rest);
            } else if (NextValue(entry, word)) {
                Take(entry, word, argv_[at_]);
            }
            return;
        }
    }

    bool NextValue(const OptionEntry* entry, const std::string& word) {
        if (at_ + 1 >= argc_) {
            line_.error = "option '" + word + "' needs " + entry->valueName;
            return false;
        }
        ++at_;
        return true;
    }

    void Take(const OptionEntry* entry, const std::string& word, const std::string& value) {
        if (IsModeFlag(*entry)) {
            if (line_.mode != MODE_RUN && line_.mode != entry->modes) {
                line_.error = "'" + line_.modeWord + "' and '" + word +
                              "' are two modes; give one (try --help)";
                return;
            }
            line_.mode = entry->modes;
            line_.modeWord = word.substr(0, word.find('='));
            if (entry->id == OptionId::ExportLzh) {
                line_.exportPath = value;
            }
        } else if (entry->id == OptionId::Help) {
            line_.help = true;
        } else if (entry->id == OptionId::Version) {
            line_.version = true;
        } else {
            line_.options.push_back({entry, word, value});
        }
    }

    // Each option against the mode chosen; then the words after IMAGE of a run.
    void Check() {
        for (const ParsedOption& option : line_.options) {
            if ((option.entry->modes & line_.mode) != 0) {
                continue;
            }
            const std::string name = option.word.substr(0, option.word.find('='));
            if (line_.mode == MODE_RUN) {
                line_.error = "option '" + name + "' goes with " +
                              ModesText(option.entry->modes & MODE_BATCH) +
                              ": put one of them first (try --help)";
            } else {
                line_.error = "option '" + name + "' is not for " + line_.modeWord +
                              "; it goes with " + ModesText(option.entry->modes) + " (try --help)";
            }
            return;
        }
        const bool listed =
            std::any_of(line_.options.begin(), line_.options.end(), [](const ParsedOption& option) {
                return option.entry->id == OptionId::FilesFrom;
            });
        if (line_.operands.empty() && !listed) {
            line_.error = "no IMAGE given (try --help)";
            return;
        }
        if (line_.mode == MODE_RUN) {
            CheckProgramArgs(&line_);
        }
    }

    int argc_;
    char** argv_;
    int at_ = 1;
    CommandLine line_;
};

} // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
    return Parser(argc, argv).Run();
}

} // namespace host::launcher
