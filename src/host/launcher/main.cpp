// The launcher: quorvane [OPTION...] IMAGE [ARG...]. It builds the machine, chooses the display,
// registers the program's resources, joins ARG... into the command line and runs WINMAIN; with a
// mode flag before IMAGE it hands the command line to batch mode.
#include "base/code_page.h"
#include "base/host_notes.h"
#include "base/stop_signals.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "display/factory.h"
#include "kernel/environment.h"
#include "kernel/machine.h"
#include "launcher/batch.h"
#include "launcher/batch_image.h"
#include "launcher/command_line.h"
#include "launcher/image_check.h"
#include "launcher/launcher_messages.h"
#include "launcher/unattended_display.h"
#include "launcher/usage.h"
#include "program.h"
#include "user/display.h"
#include "user/module_resources.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int EXIT_USAGE = 2;
constexpr HINSTANCE PREVIOUS_INSTANCE = 0x0200; // what a second copy is told
constexpr int MAX_SCALE = 16;

// The most global memory --memory can give the machine: 4 GiB, all that 32 bits address.
constexpr uint32_t MAX_MEMORY_KIB = 4u * 1024 * 1024;

// What Parse collects: the first two members go to StartMachine and the display makers, and args
// becomes the program's command line.
struct Options {
    host::MachineOptions machine;
    host::DisplayOptions display;
    std::string ui; // empty: by the terminal
    std::vector<std::string> args;
};

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", host::TerminalSafe(line).c_str());
}

// The displays' own errors already name the program.
[[noreturn]] void Fail(const std::string& message) {
    const char* prefix = message.starts_with("quorvane: ") ? "" : "quorvane: ";
    std::fprintf(stderr, "%s%s\n", prefix, host::TerminalSafe(message).c_str());
    std::exit(EXIT_USAGE);
}

// Accepts plain digits only, without sign, space or unit. Leading zeros are allowed: "0004096"
// gives 4096.
uint32_t ParseKiB(const std::string& text) {
    // The all-zeros test rejects a size of 0 and also guarantees that a non-zero digit exists for
    // the substr below, which would throw otherwise.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
        text.find_first_not_of('0') == std::string::npos) {
        Fail("--memory takes a positive number of KiB, not '" + text + "'");
    }
    std::string digits = text.substr(text.find_first_not_of('0'));
    // The length is tested first: ten digits always fit the 64-bit conversion, while a longer
    // number could make it throw. 4194304 is accepted, 4194305 is not.
    if (digits.size() > 10 || std::stoull(digits) > MAX_MEMORY_KIB) {
        Fail("--memory takes at most " + std::to_string(MAX_MEMORY_KIB) + " KiB (4 GiB), not '" +
             text + "'");
    }
    return static_cast<uint32_t>(std::stoul(digits));
}

int ParseScale(const std::string& value) {
    const bool digits = !value.empty() && value.size() <= 2 &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    const int scale = digits ? std::stoi(value) : 0;
    if (scale < 1 || scale > MAX_SCALE) {
        Fail("--scale takes a whole number from 1 to " + std::to_string(MAX_SCALE) + ", not '" +
             value + "'");
    }
    return scale;
}

using host::launcher::OptionId;

// The options of a run; the command line has already been checked against the table.
Options RunOptions(const host::launcher::CommandLine& line) {
    Options options;
    for (const host::launcher::ParsedOption& option : line.options) {
        const std::string& value = option.value;
        switch (option.entry->id) {
        case OptionId::Machine:
            options.machine.machineDir = value;
            break;
        case OptionId::Work:
            options.machine.workDir = value;
            break;
        case OptionId::Ui:
            if (value != "gui" && value != "tty" && value != "script") {
                Fail("--ui takes gui, tty or script, not '" + value + "'");
            }
            options.ui = value;
            break;
        case OptionId::Script:
            options.display.scriptPath = value;
            break;
        case OptionId::Transcript:
            options.display.transcriptPath = value;
            break;
        case OptionId::Scale:
            options.display.scale = ParseScale(value);
            break;
        case OptionId::Memory:
            options.machine.memoryKiB = ParseKiB(value);
            break;
        case OptionId::Env: {
            std::string error;
            if (!host::CheckEnvSetting(value, &error)) {
                Fail(error);
            }
            options.machine.env.push_back(value);
            break;
        }
        case OptionId::AllowRun:
            options.display.allowRun = true;
            break;
        case OptionId::CodePage:
            options.machine.codePage = value;
            break;
        default:
            break; // the table gives a run no other option
        }
    }
    options.machine.imagePath = line.operands.front();
    options.args = line.programArgs;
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
    const std::string problem = host::launcher::ImageProblem(path);
    if (!problem.empty()) {
        Fail(path + ": " + problem);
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
    // Nobody chose the script display: it must not replace files on its own.
    bool unattended = false;
    bool terminal = false;
    if (ui.empty() && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        terminal = true;
        display = host::MakeTtyDisplay(options.display, &error);
        ui = display ? "tty" : ""; // a terminal it cannot draw on: the script
        error.clear();
    }
    if (ui.empty()) {
        ui = "script";
        unattended = options.display.scriptPath.empty();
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
        if (display && unattended) {
            Say(std::string(terminal ? "a terminal the terminal display cannot draw on"
                                     : "no terminal and no display server") +
                ": the script display runs the image and answers No to every question about "
                "replacing a file (--ui or --script to choose)");
            display = host::launcher::MakeUnattendedDisplay(std::move(display));
        }
    }
    if (!display) {
        Fail(error.empty() ? "the " + ui + " display is not available" : error);
    }
    host::WatchStopSignals(ui != "tty"); // the terminal display takes Ctrl+C as Cancel
    return display;
}

} // namespace

int main(int argc, char** argv) {
    // Memory that cannot be had ends the process with a clear line and exit code 2, never an abort.
    quorvane::batch::ExitWhenOutOfMemory();
    // A file-size limit or a closed pipe makes writes fail, which the program reports; it must
    // not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);

    const host::launcher::CommandLine parsed = host::launcher::ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        Fail(parsed.error);
    }
    if (parsed.help) {
        std::fputs(host::launcher::HelpText().c_str(), stdout);
        return 0;
    }
    if (parsed.version) {
        std::puts("quorvane " QUORVANE_VERSION);
        return 0;
    }
    if (parsed.mode != host::launcher::MODE_RUN) {
        return quorvane::batch::RunBatch(parsed, argv[0]);
    }
    Options options = RunOptions(parsed);
    options.display.mainDialog = MAIN_DIALOG_TEMPLATE;
    CheckImage(options.machine.imagePath);
    for (const std::string& warning : parsed.warnings) {
        Say(warning);
    }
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
