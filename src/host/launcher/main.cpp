// The launcher: quorvane [OPTION...] IMAGE [ARG...]. It builds the machine, chooses the display,
// registers the program's resources, joins ARG... into the command line and runs WINMAIN.
#include "display/factory.h"
#include "kernel/machine.h"
#include "launcher/batch.h"
#include "program.h"
#include "user/display.h"
#include "user/module_resources.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr HINSTANCE PROGRAM_INSTANCE = 0x0100;
constexpr HINSTANCE PREVIOUS_INSTANCE = 0x0200; // what a second copy is told
// The program's main dialog, which the script display accepts once an empty script has ended.
constexpr char MAIN_DIALOG_TEMPLATE[] = "SfxDialog";

const char USAGE[] =
    "usage: quorvane [OPTION...] IMAGE [ARG...]\n"
    "Runs a self-extracting image on the stand-in machine; ARG... become its command line.\n"
    "\n"
    "  --machine DIR      host directory of drive C: (default:\n"
    "                     $XDG_DATA_HOME/quorvane/drive_c or ~/.local/share/quorvane/drive_c)\n"
    "  -C, --work DIR     host directory of drive D:, the current drive (default: .)\n"
    "  --ui tty|script    the display (default: tty on a terminal, else script)\n"
    "  --script FILE      the user's actions for the script display\n"
    "  --transcript FILE  where the script display writes what is shown (JSON Lines)\n"
    "  --memory KIB       global memory of the machine in KiB\n"
    "  --allow-run        let the command after extraction start host programs\n"
    "  --code-page NAME   ANSI code page of the DOS side (default: CP932)\n"
    "  --help, --version\n";

struct Options {
    host::MachineOptions machine;
    host::DisplayOptions display;
    std::string ui; // empty: by the terminal
    std::vector<std::string> args;
};

// The displays' own errors already name the program.
[[noreturn]] void Fail(const std::string& message) {
    const char* prefix = message.starts_with("quorvane: ") ? "" : "quorvane: ";
    std::fprintf(stderr, "%s%s\n", prefix, message.c_str());
    std::exit(EXIT_USAGE);
}

bool ParseKiB(const std::string& text, uint32_t* kib) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *kib = static_cast<uint32_t>(std::stoul(text));
    return *kib > 0;
}

Options Parse(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.empty() || arg[0] != '-' || arg == "-") {
            break;
        }
        if (arg == "--help") {
            std::fputs(USAGE, stdout);
            std::fputs(quorvane::batch::BATCH_USAGE, stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("quorvane 0.1.0");
            std::exit(0);
        }
        if (arg == "--allow-run") {
            options.display.allowRun = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        static const char* const WITH_VALUE[] = {"--machine", "-C",         "--work",
                                                 "--ui",      "--script",   "--transcript",
                                                 "--memory",  "--code-page"};
        bool known = false;
        for (const char* option : WITH_VALUE) {
            known = known || name == option;
        }
        if (!known) {
            Fail("unknown option '" + arg + "' (try --help)");
        }
        if (!value) {
            if (i + 1 >= argc) {
                Fail("option '" + name + "' needs an argument");
            }
            value = argv[++i];
        }
        if (name == "--machine") {
            options.machine.machineDir = *value;
        } else if (name == "-C" || name == "--work") {
            options.machine.workDir = *value;
        } else if (name == "--ui") {
            if (*value != "tty" && *value != "script") {
                Fail("--ui takes tty or script, not '" + *value + "'");
            }
            options.ui = *value;
        } else if (name == "--script") {
            options.display.scriptPath = *value;
        } else if (name == "--transcript") {
            options.display.transcriptPath = *value;
        } else if (name == "--memory") {
            if (!ParseKiB(*value, &options.machine.memoryKiB)) {
                Fail("--memory takes a positive number of KiB, not '" + *value + "'");
            }
        } else {
            options.machine.codePage = *value;
        }
    }
    if (i >= argc) {
        Fail("no IMAGE given (try --help)");
    }
    options.machine.imagePath = argv[i++];
    for (; i < argc; ++i) {
        options.args.push_back(argv[i]);
    }
    return options;
}

void CheckImage(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        Fail("cannot read image '" + path + "': no such file");
    }
    if (!S_ISREG(info.st_mode)) {
        Fail("cannot read image '" + path + "': not a regular file");
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot read image '" + path + "': permission denied");
    }
    close(fd);
}

std::unique_ptr<host::Display> MakeDisplay(const Options& options) {
    std::string ui = options.ui;
    if (ui.empty()) {
        ui = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) ? "tty" : "script";
    }
    std::string error;
    std::unique_ptr<host::Display> display = ui == "tty"
                                                 ? host::MakeTtyDisplay(options.display, &error)
                                                 : host::MakeScriptDisplay(options.display, &error);
    if (!display) {
        Fail(error.empty() ? "the " + ui + " display is not available" : error);
    }
    return display;
}

} // namespace

int main(int argc, char** argv) {
    // A file-size limit or a closed pipe makes writes fail, which the program reports; it must
    // not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    if (argc > 1 && quorvane::batch::IsModeFlag(argv[1])) {
        return quorvane::batch::RunBatch(argc, argv);
    }
    Options options = Parse(argc, argv);
    options.display.mainDialog = MAIN_DIALOG_TEMPLATE;
    CheckImage(options.machine.imagePath);
    std::string error;
    if (!host::StartMachine(options.machine, &error)) {
        Fail(error);
    }
    host::InstallDisplay(MakeDisplay(options));
    RegisterModuleResources(PROGRAM_INSTANCE, &ProgramResources);

    std::string commandLine;
    for (const std::string& arg : options.args) {
        commandLine += (commandLine.empty() ? "" : " ") + arg;
    }
    std::string ansi = host::Utf8ToAnsi(commandLine);
    std::vector<char> line(ansi.begin(), ansi.end());
    line.push_back('\0');

    HINSTANCE previous = host::AnotherInstanceRunning() ? PREVIOUS_INSTANCE : 0;
    int16_t result = WINMAIN(PROGRAM_INSTANCE, previous, line.data(), SW_SHOWNORMAL);
    host::ExitTask(result);
}
