// The launcher: quorvane [OPTION...] IMAGE [ARG...]. It builds the machine, chooses the display,
// registers the program's resources, joins ARG... into the command line and runs WINMAIN.
#include "display/factory.h"
#include "dos/host_messages.h"
#include "dos/stop_signals.h"
#include "dos/terminal_text.h"
#include "kernel/environment.h"
#include "kernel/machine.h"
#include "launcher/batch.h"
#include "launcher/launcher_messages.h"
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
constexpr int MAX_SCALE = 16;

// The most global memory --memory can give the machine: 4 GiB, all that 32 bits address.
constexpr uint32_t MAX_MEMORY_KIB = 4u * 1024 * 1024;

const char USAGE[] =
    "usage: quorvane [OPTION...] IMAGE [ARG...]\n"
    "Runs a self-extracting image on the stand-in machine; ARG... become its command line.\n"
    "The launcher's options go before IMAGE; every word after it is the program's.\n"
    "\n"
    "  --machine DIR      host directory of drive C: (default:\n"
    "                     $XDG_DATA_HOME/quorvane/drive_c or ~/.local/share/quorvane/drive_c)\n"
    "  -C, --work DIR     host directory of drive D:, the current drive (default: .)\n"
    "  --ui gui|tty|script  the display (default: gui on a desktop, tty on a terminal,\n"
    "                     else script)\n"
    "  --scale N          graphical display: N screen pixels per pixel (default: by screen)\n"
    "  --script FILE      the user's actions for the script display (-: standard input)\n"
    "  --transcript FILE  what is shown, as JSON Lines, with any display (-: standard output)\n"
    "  --memory KIB       global memory of the machine in KiB (at most 4194304)\n"
    "  --env NAME=VALUE   sets a variable of the machine's DOS environment (repeatable);\n"
    "                     NAME= sets it empty, NAME removes it (default: PATH=C:\\WINDOWS;\n"
    "                     C:\\WINDOWS\\SYSTEM and TEMP=C:\\WINDOWS\\TEMP)\n"
    "  --allow-run        let the command after extraction start host programs\n"
    "  --code-page NAME   ANSI code page of the DOS side (default: CP932)\n"
    "  --help, --version\n"
    "\n"
    "The program's own words (ARG...):\n"
    "  -n                 start extracting by itself 700 ms after the dialog opens\n"
    "  -n-                wait for OK even when the archive asks to start by itself\n"
    "  -c-                keep existing files that are not older than the member\n"
    "  -c                 undo -c-: ask before replacing existing files\n"
    "  DIR                a word that is not an option is the destination (a DOS path,\n"
    "                     such as D:\\OUT), unless it is the very first word; nothing after\n"
    "                     it is read\n"
    "\n"
    "Exit codes:\n"
    "  0    ended before or without extracting: another copy runs, not enough memory,\n"
    "       the archive check failed, the notice was declined, the dialog was closed\n"
    "  1    the extract pass ran (whatever its outcome), or extraction ended on a fatal\n"
    "       error or a cancel\n"
    "  2    the launcher refused its command line, the IMAGE (unreadable, or no DOS or\n"
    "       Windows program) or the script, or the transcript could not be written\n"
    "  255  the main dialog could not be created\n"
    "  128+N  ended by signal N (SIGTERM or SIGHUP; SIGINT with the script display and\n"
    "       in batch mode): the file being written is discarded\n";

struct Options {
    host::MachineOptions machine;
    host::DisplayOptions display;
    std::string ui; // empty: by the terminal
    std::vector<std::string> args;
};

// The displays' own errors already name the program.
[[noreturn]] void Fail(const std::string& message) {
    const char* prefix = message.starts_with("quorvane: ") ? "" : "quorvane: ";
    std::fprintf(stderr, "%s%s\n", prefix, host::TerminalSafe(message).c_str());
    std::exit(EXIT_USAGE);
}

uint32_t ParseKiB(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.find_first_not_of('0') == std::string::npos) {
        Fail("--memory takes a positive number of KiB, not '" + text + "'");
    }
    std::string digits = text.substr(text.find_first_not_of('0'));
    if (digits.size() > 10 || std::stoull(digits) > MAX_MEMORY_KIB) {
        Fail("--memory takes at most " + std::to_string(MAX_MEMORY_KIB) + " KiB (4 GiB), not '" +
             text + "'");
    }
    return static_cast<uint32_t>(std::stoul(digits));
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
            std::puts("quorvane " QUORVANE_VERSION);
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
        static const char* const WITH_VALUE[] = {"--machine",   "-C",           "--work",   "--ui",
                                                 "--script",    "--transcript", "--memory", "--env",
                                                 "--code-page", "--scale"};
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
            if (*value != "gui" && *value != "tty" && *value != "script") {
                Fail("--ui takes gui, tty or script, not '" + *value + "'");
            }
            options.ui = *value;
        } else if (name == "--script") {
            options.display.scriptPath = *value;
        } else if (name == "--transcript") {
            options.display.transcriptPath = *value;
        } else if (name == "--scale") {
            bool digits = !value->empty() && value->size() <= 2 &&
                          value->find_first_not_of("0123456789") == std::string::npos;
            int scale = digits ? std::stoi(*value) : 0;
            if (scale < 1 || scale > MAX_SCALE) {
                Fail("--scale takes a whole number from 1 to " + std::to_string(MAX_SCALE) +
                     ", not '" + *value + "'");
            }
            options.display.scale = scale;
        } else if (name == "--memory") {
            options.machine.memoryKiB = ParseKiB(*value);
        } else if (name == "--env") {
            std::string error;
            if (!host::CheckEnvSetting(*value, &error)) {
                Fail(error);
            }
            options.machine.env.push_back(*value);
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
    // The script's actions are for the script display alone.
    if (!options.display.scriptPath.empty()) {
        if (options.ui.empty()) {
            options.ui = "script";
        } else if (options.ui != "script") {
            Fail("--script works only with the script display (--ui script)");
        }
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
    std::string problem = host::launcher::ImageSignatureProblem(path);
    if (!problem.empty()) {
        Fail(problem);
    }
}

std::unique_ptr<host::Display> MakeDisplay(const Options& options) {
    std::string ui = options.ui;
    std::string error;
    std::unique_ptr<host::Display> display;
    if (ui.empty() &&
        (std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr)) {
        display = host::MakeGuiDisplay(options.display, &error);
        ui = display ? "gui" : ""; // no desktop after all: the terminal or the script
        error.clear();
    }
    if (ui.empty() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        display = host::MakeTtyDisplay(options.display, &error);
        ui = display ? "tty" : ""; // a terminal it cannot draw on: the script
        error.clear();
    }
    if (ui.empty()) {
        ui = "script";
    }
    if (ui == "tty" && options.display.transcriptPath == "-") {
        Fail("--transcript - writes to standard output, which the terminal display draws on; "
             "give a file");
    }
    // Displays that own the terminal or the desktop say the host's causes and notes after the run.
    host::SetMessagesDeferred(ui != "script");
    if (!display) {
        display = ui == "gui"   ? host::MakeGuiDisplay(options.display, &error)
                  : ui == "tty" ? host::MakeTtyDisplay(options.display, &error)
                                : host::MakeScriptDisplay(options.display, &error);
    }
    if (!display) {
        Fail(error.empty() ? "the " + ui + " display is not available" : error);
    }
    host::WatchStopSignals(ui != "tty"); // the terminal display takes Ctrl+C as Cancel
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
    host::launcher::WarnAboutOptionsAfterImage(options.args);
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
    host::launcher::ReportAtTaskEnd(
        previous != 0, previous != 0 ? host::launcher::InstanceHolderPid(options.machine.imagePath)
                                     : std::nullopt);
    int16_t result = WINMAIN(PROGRAM_INSTANCE, previous, line.data(), SW_SHOWNORMAL);
    host::ExitTask(result);
}
