// ShellExecute: the command after extraction. The program word is resolved in the working
// directory; nothing starts without the display's consent (the archive supplies the command).
// A host executable runs with the parameter text split at blanks and the working directory as
// its current directory; any other existing file is a document, opened with xdg-open when the
// host has it. The started program runs on by itself.
#include "kernel/machine.h"
#include "user/window_system.h"

#include <cerrno>
#include <cstdlib>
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

// Starts argv detached (a double fork, so no child is left to reap) in dir; true once the exec
// has succeeded, which a close-on-exec pipe tells.
bool StartDetached(const std::vector<std::string>& args, const std::string& dir) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    pid_t child = fork();
    if (child < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return false;
    }
    if (child == 0) {
        close(pipeFds[0]);
        if (fork() != 0) {
            _exit(0);
        }
        setsid();
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != pipeFds[1]) {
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
        ssize_t ignored = write(pipeFds[1], &error, sizeof error);
        (void)ignored;
        _exit(127);
    }
    close(pipeFds[1]);
    int status = 0;
    waitpid(child, &status, 0);
    int error = 0;
    ssize_t got;
    do {
        got = read(pipeFds[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    return got == 0;
}

} // namespace
} // namespace host

// The operation is always "open" (null is the default action, which is the same); the show
// command does not apply on the host. Results: 33 started, 2 not found or not started, 5 no
// consent, 31 a document and no xdg-open.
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
    if (!request.file.empty() &&
        host::ResolveDosPath(host::JoinDosPath(request.dir, request.file).c_str(), &hostFile) &&
        stat(hostFile.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        request.hostPath = hostFile;
        request.executable = access(hostFile.c_str(), X_OK) == 0;
    }
    std::string hostDir;
    bool haveDir =
        host::ResolveDosPath(request.dir.empty() ? "." : request.dir.c_str(), &hostDir) &&
        stat(hostDir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (request.hostPath.empty() || !haveDir) {
        display.RunReported(request, false);
        return host::SE_ERR_FNF;
    }
    if (!display.ConsentToRun(request)) {
        display.RunReported(request, false);
        return host::SE_ERR_ACCESSDENIED;
    }
    std::vector<std::string> args;
    if (request.executable) {
        args.push_back(request.hostPath);
        for (const std::string& word : host::SplitAtBlanks(request.params.value_or(""))) {
            args.push_back(word);
        }
    } else {
        std::string opener = host::FindOnPath("xdg-open");
        if (opener.empty()) {
            display.RunReported(request, false);
            return host::SE_ERR_NOASSOC;
        }
        args = {opener, request.hostPath};
    }
    bool started = host::StartDetached(args, hostDir);
    display.RunReported(request, started);
    return started ? host::SHELL_STARTED : host::SE_ERR_FNF;
}
