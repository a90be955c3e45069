/*
 * Starts the launcher as a child process and gathers its output, exit code and transcript events.
 * RunQuorvane prepares the script file, arguments and environment before the fork; the child then
 * redirects its streams, applies the limits asked for and becomes the launcher. Meanwhile the
 * parent drains both pipes, joins the optional callback thread and reaps the child, in that order.
 * The transcript is parsed last, when the launcher can no longer be writing to it.
 */
#include "support/run_quorvane.h"

#include "support/json_lines.h"
#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

// In the child before exec: a mount namespace of its own (a user namespace first where the
// process lacks the right to make one) with an empty read-only file system at `folder`.
bool MountReadOnlyFileSystem(const std::filesystem::path& folder) {
    // Both ids are read before unshare, because in a new user namespace without a mapping they
    // would come back as the overflow id.
    uid_t uid = geteuid();
    gid_t gid = getegid();
    if (uid != 0) {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        // An unprivileged process may write gid_map only after setgroups is denied. Each temporary
        // stream closes at the end of its statement, so the writes reach the kernel in this order.
        std::ofstream("/proc/self/setgroups") << "deny";
        // With uid 1000 this writes "0 1000 1": id 0 inside stands for 1000 outside, for a single
        // id.
        std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
        std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Propagation is made private first; otherwise the new mount could spread to the namespace
    // this one was copied from.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("quorvane-test", folder.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
}

std::vector<Event> ParseTranscript(const std::filesystem::path& path) {
    std::vector<Event> events;
    // If the file was never written, the stream fails to open and the result is empty rather than
    // an error.
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        events.push_back(ParseJsonLine(line));
    }
    return events;
}

// ---- The process ----

std::vector<std::string> Environment(const RunOptions& options) {
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos) {
            env[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    // Later steps win: options.env replaces inherited values, and unsetEnv is applied last, so a
    // name in both ends up unset.
    for (const auto& [name, value] : options.env) {
        env[name] = value;
    }
    for (const std::string& name : options.unsetEnv) {
        env.erase(name);
    }
    std::vector<std::string> out;
    for (const auto& [name, value] : env) {
        out.push_back(name + "=" + value);
    }
    return out;
}

// The pointers lead into the strings' own buffers, so the vector must stay alive and unchanged
// until execve. The closing null ends the list as execve requires.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes until both are closed, so that neither side can block the other.
void Drain(int outFd, int errFd, std::string* out, std::string* err) {
    struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {out, err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up is handled by reading too, since bytes may still be in the pipe; end of
            // file shows as a read of 0.
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the closed pipe drops out while the other is
                // still read.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

std::vector<Event> RunResult::Events(const std::string& kind) const {
    std::vector<Event> out;
    for (const Event& event : events) {
        if (event["event"] == kind) {
            out.push_back(event);
        }
    }
    return out;
}

RunResult RunQuorvane(const RunOptions& options) {
    TempDir run;
    std::filesystem::path script = run.path() / "script.txt";
    std::filesystem::path transcript = run.path() / "transcript.jsonl";
    WriteFile(script, options.script);
    std::filesystem::path machine =
        options.machineDir.empty() ? run.path() / "drive_c" : options.machineDir;

    std::vector<std::string> args = {QUORVANE_BIN,        "--ui",          "script",
                                     "--script",          script.string(), "--transcript",
                                     transcript.string(), "--machine",     machine.string()};
    if (!options.workDir.empty()) {
        args.push_back("-C");
        args.push_back(options.workDir.string());
    }
    args.insert(args.end(), options.options.begin(), options.options.end());
    args.push_back(options.image.string());
    args.insert(args.end(), options.args.begin(), options.args.end());
    // Replaces everything assembled above, including the transcript path, so events stays empty
    // for such a run.
    if (!options.commandLine.empty()) {
        args = {QUORVANE_BIN};
        args.insert(args.end(), options.commandLine.begin(), options.commandLine.end());
    }
    std::vector<std::string> env = Environment(options);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps the original pipe ends out of the launcher. The copies dup2 makes lack
    // that flag, so its stdout and stderr survive the exec.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make pipes");
    }
    pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("cannot fork");
    }
    if (pid == 0) {
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (options.fileSizeLimit > 0) {
            // Ignored signals stay ignored across exec: writes past the limit fail with EFBIG.
            std::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {};
            // The limit holds for every regular file the launcher writes, a transcript included,
            // but not for the pipes.
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!options.readOnlyMount.empty() && !MountReadOnlyFileSystem(options.readOnlyMount)) {
            // Stderr is already the pipe here, so this text arrives in stderrText. _exit skips the
            // exit handlers and stream buffers copied from the test process.
            const char text[] = "cannot mount a read-only file system for the run\n";
            [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text, sizeof text - 1);
            _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; the test then sees exit code 127.
        _exit(127);
    }
    // While the parent held these write ends open, the reads would never meet end of file and
    // Drain would not return.
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    std::thread beside;
    if (options.whileRunning) {
        // Runs on its own thread so that a launcher filling a pipe is not stalled while the
        // callback is busy.
        beside = std::thread(options.whileRunning, pid);
    }
    Drain(outPipe[0], errPipe[0], &result.stdoutText, &result.stderrText);
    // Joined before waitpid: until the child is reaped its process id cannot be reused, so the
    // callback cannot signal a stranger.
    if (beside.joinable()) {
        beside.join();
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Death by a signal is reported as a shell would: SIGTERM (15) gives 143, while a plain exit
    // with 3 gives 3.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.events = ParseTranscript(transcript);
    return result;
}

} // namespace testing_support
