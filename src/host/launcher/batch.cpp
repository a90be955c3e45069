// Batch mode's command line and its images: one image runs in this process; several run one
// after another or --jobs N at a time, each in a process of its own (this program again, with
// one image), and their output is passed on in the order the images were given.
#include "launcher/batch.h"

#include "dos/stop_signals.h"
#include "dos/terminal_text.h"
#include "launcher/batch_image.h"
#include "launcher/batch_options.h"
#include "launcher/batch_report.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvane::batch {

const char BATCH_USAGE[] =
    "\n"
    "Batch mode (for scripts; nothing is asked, the command after extraction is never started):\n"
    "  quorvane -l|--list    [--json] IMAGE...\n"
    "  quorvane -t|--test    [--json] [-q|-v] IMAGE...\n"
    "  quorvane -x|--extract [-o DIR] [--overwrite never|all|newer] [--keep-going]\n"
    "                        [--keep-broken] [--json] [-q|-v] [--jobs N] [--machine DIR]\n"
    "                        [--env NAME=VALUE] IMAGE...\n"
    "  -l, --list         the configuration block, the notice and every member with the DOS\n"
    "                     path it would be written to under D:\\\n"
    "  -t, --test         decode every member and check its CRC; writes nothing anywhere\n"
    "  -x, --extract      extract into DIR (-o, default: .; created if missing), the notice\n"
    "                     answered Yes; with several IMAGEs each goes to its own folder,\n"
    "                     DIR/<image name without .exe>/\n"
    "  --overwrite never  keep existing files and list them (the default); all: replace them;\n"
    "                     newer: replace only files older than the member\n"
    "  --keep-going       go on with the next member after one fails\n"
    "  --keep-broken      keep the output of a member that fails its CRC as NAME.EXT.crc-error\n"
    "  --json             one JSON object per image on standard output\n"
    "  -q, -v             only errors; one line per member\n"
    "  --jobs N           N images at a time, each in its own process (every mode)\n"
    "\n"
    "Exit codes of the batch modes (with several IMAGEs the highest wins; every image is\n"
    "still processed):\n"
    "  0  every image and member fine (existing files kept by --overwrite never are listed)\n"
    "  1  a member failed (CRC error, a file that cannot be created or written)\n"
    "  2  a wrong command line, or an IMAGE that cannot be read\n"
    "  3  an archive that cannot be read at all (not an image, a damaged header, lost data,\n"
    "     a check word that does not match)\n";

namespace {

void PrintReport(const BatchOptions& options, const ImageReport& report) {
    std::string text;
    if (options.json) {
        text = RenderJson(report);
    } else if (options.verbosity != Verbosity::Quiet) {
        // Line by line, so that the table's own line ends stay and an archive's text is shown.
        const std::string table = RenderText(report, options.verbosity);
        for (size_t at = 0; at < table.size();) {
            size_t end = table.find('\n', at);
            end = end == std::string::npos ? table.size() : end;
            text += host::TerminalSafe(table.substr(at, end - at));
            text += end < table.size() ? "\n" : "";
            at = end + 1;
        }
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// DIR/<image name without .exe>.
std::string OutDirFor(const BatchOptions& options, const std::string& image) {
    std::string name = std::filesystem::path(image).filename().string();
    if (name.size() > 4) {
        std::string ending = name.substr(name.size() - 4);
        std::transform(ending.begin(), ending.end(), ending.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ending == ".exe") {
            name.resize(name.size() - 4);
        }
    }
    const std::filesystem::path base = options.outDir.empty() ? "." : options.outDir;
    return (base / name).string();
}

// One image in a process of its own; its output is collected and passed on in order.
struct Child {
    pid_t pid = -1;
    int out = -1; // read ends of its stdout and stderr
    int err = -1;
    std::string outText;
    std::string errText;
    int exitCode = EXIT_OK;
    bool done = false;
};

std::string SelfPath(const char* argv0) {
    std::error_code code;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::string(argv0) : self.string();
}

bool Spawn(const std::string& self, const std::vector<std::string>& args, Child* child) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        return false;
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int result =
        posix_spawn(&child->pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    child->out = outPipe[0];
    child->err = errPipe[0];
    if (result != 0) {
        close(child->out);
        close(child->err);
        child->out = child->err = -1;
        return false;
    }
    return true;
}

// Reads what is there; closes the descriptor at its end.
void Drain(int* fd, std::string* text) {
    char buffer[65536];
    const ssize_t got = read(*fd, buffer, sizeof buffer);
    if (got > 0) {
        text->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(*fd);
        *fd = -1;
    }
}

void Reap(Child* child) {
    int status = 0;
    while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child that did not end by itself has not said how its image fared: the worst is assumed.
    child->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : EXIT_BAD_ARCHIVE;
    child->done = true;
}

constexpr int STOP_POLL_MS = 200;

// A stop signal to this process goes on to every image still running, once; each ends as a
// stopped run does, and no further image is started.
bool ForwardStopSignal(std::vector<Child>& children, bool forwarded) {
    const int signal = host::PendingStopSignal();
    if (signal == 0 || forwarded) {
        return forwarded;
    }
    for (Child& child : children) {
        if (child.pid > 0 && !child.done) {
            kill(child.pid, signal);
        }
    }
    return true;
}

int RunChildren(const BatchOptions& options, const char* argv0) {
    host::WatchStopSignals(true);
    bool forwarded = false;
    const std::string self = SelfPath(argv0);
    std::vector<Child> children(options.images.size());
    size_t started = 0;
    size_t printed = 0;
    size_t running = 0;
    int worst = EXIT_OK;
    while (printed < children.size()) {
        while (running < options.jobs && started < children.size() &&
               host::PendingStopSignal() == 0) {
            const std::string& image = options.images[started];
            Child& child = children[started++];
            if (!Spawn(self, ChildArguments(options, image, OutDirFor(options, image)), &child)) {
                child.errText = image + ": cannot start a process: " + std::strerror(errno) + "\n";
                child.exitCode = EXIT_USAGE;
                child.done = true;
                continue;
            }
            ++running;
        }
        std::vector<pollfd> fds;
        std::vector<std::pair<int*, std::string*>> targets;
        for (Child& child : children) {
            if (child.out >= 0) {
                fds.push_back({child.out, POLLIN, 0});
                targets.push_back({&child.out, &child.outText});
            }
            if (child.err >= 0) {
                fds.push_back({child.err, POLLIN, 0});
                targets.push_back({&child.err, &child.errText});
            }
        }
        forwarded = ForwardStopSignal(children, forwarded);
        // A bounded wait, so that a stop signal that came just before it is passed on soon.
        if (!fds.empty() && poll(fds.data(), fds.size(), STOP_POLL_MS) > 0) {
            for (size_t i = 0; i < fds.size(); ++i) {
                if (fds[i].revents != 0) {
                    Drain(targets[i].first, targets[i].second);
                }
            }
        }
        for (Child& child : children) {
            if (!child.done && child.pid > 0 && child.out < 0 && child.err < 0) {
                Reap(&child);
                --running;
            }
        }
        while (printed < children.size() && children[printed].done) {
            Child& child = children[printed++];
            std::fwrite(child.errText.data(), 1, child.errText.size(), stderr);
            std::fwrite(child.outText.data(), 1, child.outText.size(), stdout);
            std::fflush(stderr);
            std::fflush(stdout);
            worst = std::max(worst, child.exitCode);
        }
        if (host::PendingStopSignal() != 0 && running == 0) {
            break; // the images not started are left alone
        }
    }
    return host::PendingStopSignal() != 0 ? 128 + host::PendingStopSignal() : worst;
}

} // namespace

int RunBatch(int argc, char** argv) {
    BatchOptions options;
    std::string error;
    if (!ParseBatchOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "quorvane: %s\n", error.c_str());
        return EXIT_USAGE;
    }
    if (options.help) {
        std::fputs(BATCH_USAGE + 1, stdout); // without its leading blank line
        return EXIT_OK;
    }
    if (options.images.size() > 1) {
        return RunChildren(options, argv[0]);
    }
    host::WatchStopSignals(true);
    const std::string& image = options.images.front();
    // The bar only for a person watching: not with -q, nor beside a report for programs.
    const bool progress = options.mode != Mode::List && options.verbosity != Verbosity::Quiet &&
                          !options.json && isatty(STDERR_FILENO);
    ImageReport report =
        RunImage(options, image, options.outDir.empty() ? "." : options.outDir, progress);
    PrintReport(options, report);
    return report.exitCode;
}

} // namespace quorvane::batch
