// ShellExecute: the command after extraction. The program word is resolved in the working
// directory; nothing starts without the display's consent (the archive supplies the command).
// A host executable runs with the parameter text split at blanks and the working directory as
// its current directory; any other existing file is a document, opened with xdg-open when the
// host has it, whose exit status tells whether a program took it. The started program runs on
// by itself, its output going to a log rather than to a terminal it would outlive.
#include "base/code_page.h"
#include "base/host_notes.h"
#include "kernel/machine.h"
#include "user/window_system.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace host {
namespace {

// ShellExecute's results: above 32 means started.
constexpr HINSTANCE SHELL_STARTED = 33;
constexpr HINSTANCE SE_ERR_FNF = 2;
constexpr HINSTANCE SE_ERR_ACCESSDENIED = 5;
constexpr HINSTANCE SE_ERR_NOASSOC = 31;

bool IsAbsoluteDosPath(const std::string& path) {
    return (path.size() >= 2 && path[1] == ':') ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

std::string JoinDosPath(const std::string& dir, const std::string& file) {
    if (IsAbsoluteDosPath(file) || dir.empty()) {
        return file;
    }
    char last = dir.back();
    return dir + (last == '\\' || last == '/' || last == ':' ? "" : "\\") + file;
}

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) {
            end = dirs.size();
        }
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return "";
}

std::vector<std::string> SplitAtBlanks(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            words.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return words;
}

// Where a started program's output goes: a log of the last command, not the terminal, which the
// program may write to long after the run has given it back. /dev/null when no log can be made.
struct OutputLog {
    int fd = -1;
    std::string path; // empty: /dev/null
};

OutputLog OpenOutputLog() {
    OutputLog log;
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string dir = state != nullptr && *state == '/'  ? std::string(state)
                      : home != nullptr && *home != '\0' ? std::string(home) + "/.local/state"
                                                         : std::string();
    if (!dir.empty()) {
        std::string parent = dir.substr(0, dir.rfind('/'));
        mkdir(parent.c_str(), 0700);
        mkdir(dir.c_str(), 0700);
        dir += "/quorvane";
        mkdir(dir.c_str(), 0700);
        std::string path = dir + "/command.log";
        log.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (log.fd >= 0) {
            log.path = path;
            return log;
        }
    }
    log.fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    return log;
}

// The last line the log holds, for a failure's message; empty when there is none.
std::string LastLogLine(const OutputLog& log) {
    if (log.path.empty()) {
        return "";
    }
    int fd = open(log.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "";
    }
    char buffer[4096];
    std::string text;
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        if (text.size() > 65536) {
            text.erase(0, text.size() - 4096);
        }
    }
    close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    size_t newline = text.rfind('\n');
    return newline == std::string::npos ? text : text.substr(newline + 1);
}

// In the child: its own session, standard input from /dev/null, output to the log, the working
// directory; then argv. The errno of what failed goes back through report.
[[noreturn]] void ExecChild(const std::vector<std::string>& args, const std::string& dir, int logFd,
                            int report) {
    setsid();
    int null = open("/dev/null", O_RDONLY);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
    }
    if (logFd >= 0) {
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
    }
    for (int fd = 3; fd < 256; ++fd) {
        if (fd != report) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    int error = 0;
    if (chdir(dir.c_str()) != 0) {
        error = errno;
    } else {
        std::vector<char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        error = errno;
    }
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// The errno the child reported before its exec, 0 once the exec succeeded (the close-on-exec
// pipe closes without a word).
int ExecError(int report) {
    int error = 0;
    ssize_t got;
    do {
        got = read(report, &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report);
    return got == 0 ? 0 : error != 0 ? error : EIO;
}

std::string ExecFailure(int error) {
    if (error == EACCES || error == ENOEXEC) {
        return std::string("not executable (") + std::strerror(error) + ")";
    }
    return std::strerror(error);
}

// A child with a pipe whose write end (close-on-exec) tells the parent why an exec failed:
// empty with *child set (0 in the child), else why the fork could not be made.
std::string ForkWithExecPipe(int pipeFds[2], pid_t* child) {
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return std::strerror(errno);
    }
    *child = fork();
    if (*child < 0) {
        int error = errno;
        close(pipeFds[0]);
        close(pipeFds[1]);
        return std::strerror(error);
    }
    return std::string();
}

// Starts argv detached (a double fork, so no child is left to reap) in dir; empty once the
// exec has succeeded, else why not.
std::string StartDetached(const std::vector<std::string>& args, const std::string& dir, int logFd) {
    int pipeFds[2];
    pid_t child = 0;
    if (std::string why = ForkWithExecPipe(pipeFds, &child); !why.empty()) {
        return why;
    }
    if (child == 0) {
        close(pipeFds[0]);
        if (fork() != 0) {
            _exit(0);
        }
        ExecChild(args, dir, logFd, pipeFds[1]);
    }
    close(pipeFds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    int error = ExecError(pipeFds[0]);
    return error == 0 ? std::string() : ExecFailure(error);
}

// xdg-open hands the document to its program and ends; its exit status says whether it found
// one. A handler it runs in the foreground is left running after this long.
constexpr int OPENER_WAIT_MS = 10000;
constexpr int OPENER_POLL_MS = 20;

// Runs the opener in dir and waits for its verdict: empty when it opened the document.
std::string RunOpener(const std::vector<std::string>& args, const std::string& dir,
                      const OutputLog& log) {
    int pipeFds[2];
    pid_t child = 0;
    if (std::string why = ForkWithExecPipe(pipeFds, &child); !why.empty()) {
        return why;
    }
    if (child == 0) {
        close(pipeFds[0]);
        ExecChild(args, dir, log.fd, pipeFds[1]);
    }
    close(pipeFds[1]);
    if (int error = ExecError(pipeFds[0]); error != 0) {
        waitpid(child, nullptr, 0);
        return "xdg-open: " + ExecFailure(error);
    }
    int status = 0;
    for (int waited = 0; waited < OPENER_WAIT_MS; waited += OPENER_POLL_MS) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                return "";
            }
            std::string why =
                WIFEXITED(status)
                    ? "xdg-open ended with exit status " + std::to_string(WEXITSTATUS(status))
                    : "xdg-open was ended by signal " + std::to_string(WTERMSIG(status));
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
                why += " (no program on this machine opens it)";
            }
            std::string said = LastLogLine(log);
            return said.empty() ? why : why + ": " + said;
        }
        if (done < 0 && errno != EINTR) {
            return "";
        }
        usleep(OPENER_POLL_MS * 1000);
    }
    return ""; // still running: the document is open in a program that stays in front
}

} // namespace
} // namespace host

// The operation is always "open" (null is the default action, which is the same); the show
// command does not apply on the host. Results: 33 started, 2 not found or not started, 5 no
// consent, 31 a document that no program opened.
HINSTANCE ShellExecute(HWND, LPCSTR, LPCSTR file, LPCSTR parameters, LPCSTR directory, int16_t) {
    host::RunRequest request;
    request.file = file != nullptr ? file : "";
    if (parameters != nullptr) {
        request.params = parameters;
    }
    request.dir = directory != nullptr ? directory : "";
    host::Display& display = host::CurrentDisplay();

    std::string hostFile;
    struct stat info {};
    bool resolved =
        !request.file.empty() &&
        host::ResolveDosPath(host::JoinDosPath(request.dir, request.file).c_str(), &hostFile);
    if (resolved && stat(hostFile.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        request.hostPath = hostFile;
        request.executable = access(hostFile.c_str(), X_OK) == 0;
    }
    std::string hostDir;
    bool haveDir =
        host::ResolveDosPath(request.dir.empty() ? "." : request.dir.c_str(), &hostDir) &&
        stat(hostDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!haveDir) {
        request.failure = "the folder " + host::AnsiToUtf8(request.dir) + " does not exist";
    } else if (request.file.empty()) {
        request.failure = "the archive names no file";
    } else if (request.hostPath.empty()) {
        request.failure = resolved && stat(hostFile.c_str(), &info) == 0
                              ? "it is a folder, not a file"
                              : "no such file (the archive did not put it there)";
    }
    if (!request.failure.empty()) {
        display.RunReported(request, false);
        return host::SE_ERR_FNF;
    }
    if (!display.ConsentToRun(request)) {
        display.RunReported(request, false);
        return host::SE_ERR_ACCESSDENIED;
    }
    host::OutputLog log = host::OpenOutputLog();
    std::vector<std::string> args;
    std::string failure;
    if (request.executable) {
        args.push_back(request.hostPath);
        for (const std::string& word : host::SplitAtBlanks(request.params.value_or(""))) {
            args.push_back(word);
        }
        failure = host::StartDetached(args, hostDir, log.fd);
    } else {
        std::string opener = host::FindOnPath("xdg-open");
        if (opener.empty()) {
            request.failure = "no program opens documents here (xdg-open is not installed)";
            close(log.fd);
            display.RunReported(request, false);
            return host::SE_ERR_NOASSOC;
        }
        args = {opener, request.hostPath};
        failure = host::RunOpener(args, hostDir, log);
    }
    close(log.fd);
    bool started = failure.empty();
    request.failure = failure;
    if (started && !log.path.empty()) {
        request.outputNote = " (its output: " + host::HostPathForUser(log.path) + ")";
    }
    display.RunReported(request, started);
    return started              ? host::SHELL_STARTED
           : request.executable ? host::SE_ERR_FNF
                                : host::SE_ERR_NOASSOC;
}
