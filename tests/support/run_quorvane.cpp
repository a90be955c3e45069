#include "support/run_quorvane.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

// ---- The transcript: one flat JSON object a line, with "items" as the one nested object ----

class JsonLine {
  public:
    explicit JsonLine(const std::string& text) : text_(text) {}

    Event Parse() {
        Event event;
        event.raw = text_;
        Expect('{');
        if (Peek() == '}') {
            ++pos_;
            return event;
        }
        for (;;) {
            std::string key = String();
            Expect(':');
            if (Peek() == '{') {
                ++pos_;
                ParseObjectInto(key == "items" ? &event.items : nullptr);
            } else {
                event.fields[key] = Scalar();
            }
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return event;
        }
    }

  private:
    void ParseObjectInto(std::map<std::string, std::string>* out) {
        if (Peek() == '}') {
            ++pos_;
            return;
        }
        for (;;) {
            std::string key = String();
            Expect(':');
            std::string value = Scalar();
            if (out != nullptr) {
                (*out)[key] = value;
            }
            if (Peek() == ',') {
                ++pos_;
                continue;
            }
            Expect('}');
            return;
        }
    }

    char Peek() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
            ++pos_;
        }
        if (pos_ >= text_.size()) {
            throw std::runtime_error("transcript line ends early: " + text_);
        }
        return text_[pos_];
    }

    void Expect(char c) {
        if (Peek() != c) {
            throw std::runtime_error(std::string("transcript line lacks '") + c + "': " + text_);
        }
        ++pos_;
    }

    // Strings as their text; numbers, true, false and null as written.
    std::string Scalar() {
        if (Peek() == '"') {
            return String();
        }
        size_t start = pos_;
        while (pos_ < text_.size() && std::strchr(",}] \t", text_[pos_]) == nullptr) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    static void AppendUtf8(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    uint32_t Hex4() {
        if (pos_ + 4 > text_.size()) {
            throw std::runtime_error("bad \\u escape: " + text_);
        }
        uint32_t value = static_cast<uint32_t>(std::stoul(text_.substr(pos_, 4), nullptr, 16));
        pos_ += 4;
        return value;
    }

    std::string String() {
        Expect('"');
        std::string out;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            char c = text_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= text_.size()) {
                break;
            }
            char escape = text_[pos_++];
            switch (escape) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                uint32_t code = Hex4();
                if (code >= 0xD800 && code < 0xDC00 && text_.compare(pos_, 2, "\\u") == 0) {
                    pos_ += 2;
                    uint32_t low = Hex4();
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                out += escape;
                break; // \" \\ \/
            }
        }
        Expect('"');
        return out;
    }

    const std::string& text_;
    size_t pos_ = 0;
};

std::vector<Event> ParseTranscript(const std::filesystem::path& path) {
    std::vector<Event> events;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            continue;
        }
        events.push_back(JsonLine(line).Parse());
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
            if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

} // namespace

const std::string& Event::operator[](const std::string& key) const {
    static const std::string none;
    auto it = fields.find(key);
    return it == fields.end() ? none : it->second;
}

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
    if (!options.commandLine.empty()) {
        args = {QUORVANE_BIN};
        args.insert(args.end(), options.commandLine.begin(), options.commandLine.end());
    }
    std::vector<std::string> env = Environment(options);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    int outPipe[2];
    int errPipe[2];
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
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.fileSizeLimit);
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    RunResult result;
    std::thread beside;
    if (options.whileRunning) {
        beside = std::thread(options.whileRunning, pid);
    }
    Drain(outPipe[0], errPipe[0], &result.stdoutText, &result.stderrText);
    if (beside.joinable()) {
        beside.join();
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.events = ParseTranscript(transcript);
    return result;
}

} // namespace testing_support
