// Batch mode's command line and its images: one image runs in this process; several run one
// after another or --jobs N at a time, each in a process of its own (this program again, with
// one image), and their output is passed on in the order the images were given.
#include "launcher/batch.h"

#include "base/stop_signals.h"
#include "base/terminal_text.h"
#include "base/task_exit.h"
#include "launcher/batch_export.h"
#include "launcher/batch_image.h"
#include "launcher/batch_options.h"
#include "launcher/batch_report.h"
#include "launcher/image_check.h"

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

// Runs a single image in this process through RunImage and PrintReport, and several through
// RunChildren, which starts this program again for each. There one loop starts processes up to the
// job limit, polls their pipes, reaps those whose pipes have both ended and prints the finished
// ones. A Child's index in the vector is its image's place on the command line, so work may finish
// in any order while output does not. The highest exit code wins, unless a stop signal cut the
// batch short.
extern char** environ;

namespace quorvane::batch {

namespace {

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", host::TerminalSafe(line).c_str());
}

// Writes text to standard output; false, said once on stderr, when it cannot be written (a
// full disk, a closed pipe): the report is lost, which is exit code 2.
bool Emit(const std::string& text) {
    static bool failed = false;
    if (failed) {
        return false;
    }
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        Say(std::string("cannot write the report to standard output: ") +
            std::strerror(errno != 0 ? errno : EIO));
        failed = true;
        return false;
    }
    return true;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The folder name of an image: its file name without .exe; one that is no ordinary name of one
// component (empty, "." or "..", as "...exe" gives) becomes "image".
std::string FolderName(const std::string& image, bool* mapped) {
    std::string name = std::filesystem::path(image).filename().string();
    if (name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".exe") {
        name.resize(name.size() - 4);
    }
    *mapped = name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos;
    return *mapped ? "image" : name;
}

// Every image's own folder below DIR, distinct whatever the images are called: setup, setup-2,
// ... (compared ignoring case, as a folder on a case-insensitive disk would be).
std::vector<std::string> ImageDirs(const BatchOptions& options) {
    const std::filesystem::path base = options.outDir.empty() ? "." : options.outDir;
    std::vector<std::string> dirs;
    std::vector<std::string> taken;
    for (const std::string& image : options.images) {
        if (options.here) {
            dirs.push_back(base.string());
            continue;
        }
        bool mapped = false;
        const std::string name = FolderName(image, &mapped);
        std::string candidate = name;
        for (int n = 2; std::find(taken.begin(), taken.end(), Lower(candidate)) != taken.end();
             ++n) {
            candidate = name + "-" + std::to_string(n);
        }
        taken.push_back(Lower(candidate));
        dirs.push_back((base / candidate).string());
        if (mapped) {
            Say(image + ": its name gives no usable folder name; it goes into " + dirs.back());
        } else if (candidate != name) {
            Say(image + ": another image is also called " + name + "; this one goes into " +
                dirs.back());
        }
    }
    return dirs;
}

// One image in a process of its own; its output is collected and passed on in order.
struct Child {
    // Stays -1 until a process exists. Signalling and reaping test for a positive id, since kill
    // and waitpid give -1 a meaning of its own: every process, or any child.
    pid_t pid = -1;
    int out = -1; // read ends of its stdout and stderr
    int err = -1;
    std::string outText;
    std::string errText;
    int exitCode = EXIT_OK;
    bool done = false;
};

// The link names the running binary itself, whatever argv[0] says; argv[0] serves only when the
// link cannot be read.
std::string SelfPath(const char* argv0) {
    std::error_code code;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", code);
    return code ? std::string(argv0) : self.string();
}

bool Spawn(const std::string& self, const std::vector<std::string>& args, Child* child) {
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these ends out of children started later; a write end inherited there
    // would hold the pipe open after its own child had ended. The dup2 copies below lose the flag,
    // so the child keeps its stdout and stderr.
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
    // The pointers borrow from self and args, which outlive the call; the casts only fit the C
    // signature.
    argv.push_back(const_cast<char*>(self.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int result =
        posix_spawn(&child->pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its write ends, or read would never report the end and the child
    // would never be reaped.
    close(outPipe[1]);
    close(errPipe[1]);
    child->out = outPipe[0];
    child->err = errPipe[0];
    if (result != 0) {
        close(child->out);
        close(child->err);
        // Back to -1, so that the poll loop passes over a child that never started.
        child->out = child->err = -1;
        return false;
    }
    return true;
}

// Reads what is there; closes the descriptor at its end.
void Drain(int* fd, std::string* text) {
    char buffer[65536];
    // One read for each report from poll: the pipe is blocking, and a second read could wait on
    // this child while others fill their pipes.
    const ssize_t got = read(*fd, buffer, sizeof buffer);
    if (got > 0) {
        text->append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(*fd);
        *fd = -1;
    }
}

// A report of an image whose process could not say it: the error as the whole outcome.
std::string LostReport(const BatchOptions& options, const std::string& image,
                       const std::string& error, int exitCode) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return std::string();
    }
    {
        ReportWriter writer(options, out);
        writer.Begin(image, std::string());
        ImageEnd end;
        end.error = error;
        end.exitCode = exitCode;
        writer.End(end);
    }
    std::fclose(out);
    std::string report(text, size);
    std::free(text);
    return report;
}

void Reap(const BatchOptions& options, const std::string& image, Child* child) {
    int status = 0;
    while (waitpid(child->pid, &status, 0) < 0 && errno == EINTR) {
    }
    child->done = true;
    if (WIFEXITED(status)) {
        child->exitCode = WEXITSTATUS(status);
        return;
    }
    // A child that did not end by itself has not said how its image fared: the worst is assumed,
    // and its report, unless it was written whole, is what is known.
    child->exitCode = EXIT_BAD_ARCHIVE;
    const std::string error = std::string("its process ended by signal ") +
                              std::to_string(WTERMSIG(status)) + " (" +
                              strsignal(WTERMSIG(status)) + ")";
    child->errText += "quorvane: " + image + ": " + error + "\n";
    if (options.json && !child->outText.ends_with("}\n")) {
        child->outText = LostReport(options, image, error, child->exitCode);
    }
}

// A start that failed for lack of descriptors or processes is tried again once another image
// has ended (or, with none running, after a short pause).
bool StartFailedForLackOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == EAGAIN || error == ENOMEM;
}
constexpr int START_TRIES = 50;
constexpr useconds_t START_PAUSE_US = 20000;

constexpr int STOP_POLL_MS = 200;

// A stop signal to this process goes on to every image still running, once; each ends as a
// stopped run does, and no further image is started.
bool ForwardStopSignal(std::vector<Child>& children, bool forwarded) {
    const int signal = host::PendingStopSignal();
    if (signal == 0 || forwarded) {
        return forwarded;
    }
    for (Child& child : children) {
        // A child that is done has been reaped, so the system may have given its id to another
        // process.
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
    int tries = 0;
    int worst = EXIT_OK;
    bool reportLost = false;
    while (printed < children.size()) {
        while (running < options.jobs && started < children.size() &&
               host::PendingStopSignal() == 0) {
            const std::string& image = options.images[started];
            Child& child = children[started];
            const std::string outDir =
                options.imageDirs.empty() ? std::string() : options.imageDirs[started];
            if (Spawn(self, ChildArguments(options, image, outDir), &child)) {
                ++started;
                ++running;
                tries = 0;
                continue;
            }
            const int error = errno;
            if (StartFailedForLackOfResources(error) && ++tries < START_TRIES) {
                if (running == 0) {
                    usleep(START_PAUSE_US);
                }
                break; // tried again after a child has ended, or after the pause
            }
            const std::string text = std::string("cannot start a process: ") + std::strerror(error);
            child.errText = "quorvane: " + image + ": " + text + "\n";
            if (options.json) {
                child.outText = LostReport(options, image, text, EXIT_USAGE);
            }
            child.exitCode = EXIT_USAGE;
            child.done = true;
            ++started;
            tries = 0;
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
        for (size_t i = 0; i < children.size(); ++i) {
            Child& child = children[i];
            if (!child.done && child.pid > 0 && child.out < 0 && child.err < 0) {
                Reap(options, options.images[i], &child);
                --running;
            }
        }
        while (printed < children.size() && children[printed].done) {
            Child& child = children[printed++];
            std::fwrite(child.errText.data(), 1, child.errText.size(), stderr);
            std::fflush(stderr);
            reportLost = !Emit(child.outText) || reportLost;
            worst = std::max(worst, child.exitCode);
        }
        if (host::PendingStopSignal() != 0 && running == 0) {
            break; // the images not started are left alone
        }
    }
    if (host::PendingStopSignal() != 0) {
        return 128 + host::PendingStopSignal();
    }
    return reportLost ? std::max(worst, EXIT_USAGE) : worst;
}

// One image in this process. Its folder is made by the run when it extracts, and taken away
// again when the run left it empty.
int RunOne(const BatchOptions& options) {
    host::WatchStopSignals(true);
    const std::string& image = options.images.front();
    const std::string problem = host::launcher::ImageProblem(image);
    if (!problem.empty()) {
        Say(image + ": " + problem);
        if (options.json) {
            Emit(LostReport(options, image, problem, EXIT_USAGE));
        }
        return EXIT_USAGE;
    }
    if (options.mode == Mode::ExportLzh) {
        return ExportLzh(options, image);
    }
    const std::string outDir = !options.imageDirs.empty() ? options.imageDirs.front()
                               : options.outDir.empty()   ? "."
                                                          : options.outDir;
    std::error_code code;
    const bool existed = std::filesystem::exists(outDir, code);
    // The bar only for a person watching: not with -q, nor beside a report for programs.
    const bool progress = options.mode != Mode::List && options.mode != Mode::Print &&
                          options.verbosity != Verbosity::Quiet && !options.json &&
                          isatty(STDERR_FILENO);
    const int exitCode = RunImage(options, image, outDir, progress, stdout);
    if (!existed && options.mode == Mode::Extract && std::filesystem::is_empty(outDir, code)) {
        std::filesystem::remove(outDir, code);
    }
    return exitCode;
}

} // namespace

int RunBatch(const host::launcher::CommandLine& line, const char* argv0) {
    BatchOptions options;
    std::string error;
    if (!BatchOptionsFrom(line, &options, &error)) {
        Say(error);
        return EXIT_USAGE;
    }
    if (options.mode == Mode::Extract) {
        options.imageDirs = ImageDirs(options);
    }
    return options.images.size() > 1 ? RunChildren(options, argv0) : RunOne(options);
}

} // namespace quorvane::batch
