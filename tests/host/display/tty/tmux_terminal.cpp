/*
 * Drives a terminal by running tmux commands through the shell, so that a test can type into a
 * program and read its screen as text. Run puts the program's command line in a script and types a
 * call of it into the pane; the other input methods send keys, text or mouse bytes there. The
 * waits poll captures of the pane and keep the latest in last_, which is therefore only as fresh
 * as the last wait. The free functions at the end split a captured screen and measure columns in
 * it.
 */
#include "host/display/tty/tmux_terminal.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <regex>
#include <thread>

namespace tty_testing {
namespace {

namespace fs = std::filesystem;

constexpr int POLL_MS = 50;
constexpr int SETTLE_MS = 30;

// Inside single quotes the shell expands nothing. A quote in the text closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Empty text becomes '', which still
// counts as an argument.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// Gives only the standard output. The exit status is dropped, so a command that fails without
// printing looks the same as one with nothing to say.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        out.append(buffer, got);
    }
    pclose(pipe);
    return out;
}

// What the program under test needs from the test's environment.
std::string PassedEnvironment() {
    std::string env;
    for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TZ"}) {
        if (const char* value = std::getenv(name); value != nullptr) {
            env += std::string(" ") + name + "=" + Quote(value);
        }
    }
    return env;
}

} // namespace

bool TmuxTerminal::Available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal(const std::filesystem::path& dir, int cols, int rows)
    : dir_(dir), socket_((dir / "tmux.sock").string()) {
    // env -i empties the environment, so the pane sees just what is listed here. The prompt set by
    // PS1 is what the constructor waits for before any keys are sent.
    std::string shell = "env -i" + PassedEnvironment() + " HOME=" + Quote(dir.string()) +
                        " TERM=tmux-256color LANG=C.UTF-8 PS1='$ ' sh";
    std::string command = "new-session -d -x " + std::to_string(cols) + " -y " +
                          std::to_string(rows) + " -s q " + Quote(shell) +
                          " \\; set-option -g -w alternate-screen off";
    int status = std::system(
        ("tmux -S " + Quote(socket_) + " -f /dev/null " + command + " >/dev/null 2>&1").c_str());
    started_ = status == 0;
    if (started_) {
        WaitFor("$");
    }
}

TmuxTerminal::~TmuxTerminal() {
    if (started_) {
        Tmux("kill-server");
    }
}

std::string TmuxTerminal::Tmux(const std::string& arguments) const {
    return Capture("tmux -S " + Quote(socket_) + " " + arguments + " 2>/dev/null");
}

void TmuxTerminal::Run(const std::vector<std::string>& args,
                       const std::vector<std::string>& environment) {
    std::string line;
    for (const std::string& setting : environment) {
        // The word env goes in once, before the first setting; with no settings the program is
        // started directly.
        line += (line.empty() ? "env " : "") + Quote(setting) + " ";
    }
    line += Quote(QUORVANE_BIN);
    for (const std::string& arg : args) {
        line += " " + Quote(arg);
    }
    std::filesystem::path script = dir_ / "run.sh";
    // The code is saved at once because stty would overwrite $?. EXIT is printed last, so stty.txt
    // is written by the time a wait sees that line. The temporary stream closes at the end of this
    // statement, before the pane is told to read the script.
    std::ofstream(script) << line << "\ncode=$?\nstty -a > " << Quote((dir_ / "stty.txt").string())
                          << "\necho EXIT=$code\n";
    // Two shells parse this text, so the path is quoted twice: for the one in the pane and for the
    // one popen starts. The clear takes an earlier run's EXIT line off the screen. Enter needs its
    // own call, since -l would type the word.
    Tmux("send-keys -t q -l " + Quote("clear; sh " + Quote(script.string())));
    Tmux("send-keys -t q Enter");
}

void TmuxTerminal::Keys(const std::vector<std::string>& keys) {
    std::string arguments = "send-keys -t q";
    for (const std::string& key : keys) {
        arguments += " " + Quote(key);
    }
    Tmux(arguments);
}

void TmuxTerminal::Type(const std::string& utf8) {
    Tmux("send-keys -t q -l " + Quote(utf8));
}

void TmuxTerminal::Resize(int cols, int rows) {
    Tmux("resize-window -t q -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

void TmuxTerminal::Click(int row, int col) {
    auto hex = [](int value) {
        char text[8];
        std::snprintf(text, sizeof text, "%02x", value);
        return std::string(text);
    };
    // Each coordinate is one byte, 32 plus the 1-based position, column first: row 4, column 9
    // gives 2a 25.
    std::string at = " " + hex(33 + col) + " " + hex(33 + row);
    // Press (button 1), then release (3).
    Tmux("send-keys -t q -H 1b 5b 4d 20" + at + " 1b 5b 4d 23" + at);
}

std::string TmuxTerminal::Screen() const {
    return Tmux("capture-pane -p -t q");
}

// The launcher is a descendant of the pane's shell; /proc lists each process's children.
int TmuxTerminal::ProgramPid() const {
    // Searches the process tree from the pane's shell downwards, with pending as the stack of
    // processes still to look at.
    std::vector<std::string> pending = {Tmux("display-message -p -t q '#{pane_pid}'")};
    std::error_code error;
    fs::path wanted = fs::canonical(QUORVANE_BIN, error);
    while (!pending.empty()) {
        std::string pid = pending.back();
        pending.pop_back();
        while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) {
            pid.pop_back();
        }
        if (pid.empty()) {
            continue;
        }
        // With the error argument, a process that has ended meanwhile does not throw.
        if (fs::read_symlink("/proc/" + pid + "/exe", error) == wanted) {
            return std::stoi(pid);
        }
        std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
        for (std::string child; children >> child;) {
            pending.push_back(child);
        }
    }
    return 0;
}

std::string TmuxTerminal::ScreenWithAttributes() const {
    return Tmux("capture-pane -p -e -t q");
}

bool TmuxTerminal::WaitUntil(const std::function<bool(const std::string&)>& done, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        last_ = Screen();
        // A frame can reach the pane in pieces: the condition must still hold on a second look
        // a moment later, and the caller measures that later screen.
        if (done(last_)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
            last_ = Screen();
            if (done(last_)) {
                return true;
            }
        }
        // The time is checked after the look, so even a timeout of 0 examines the screen once. On
        // failure last_ keeps the final screen for the test's message.
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
}

bool TmuxTerminal::WaitFor(const std::string& text, int timeoutMs) {
    return WaitUntil(
        [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
        timeoutMs);
}

std::optional<int> TmuxTerminal::WaitForExit(int timeoutMs) {
    static const std::regex exitLine("EXIT=([0-9]+)");
    std::smatch match;
    if (!WaitUntil(
            [&](const std::string& screen) { return std::regex_search(screen, match, exitLine); },
            timeoutMs)) {
        return std::nullopt;
    }
    // The match points into the searched string, so it is taken from last_, which outlives it
    // here.
    std::regex_search(last_, match, exitLine);
    return std::stoi(match[1].str());
}

int ColumnOf(const std::string& line, const std::string& text) {
    size_t at = line.find(text);
    if (at == std::string::npos) {
        return -1;
    }
    // mbrtowc and wcwidth follow the process's locale, which must be UTF-8 to decode the captured
    // text.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::string before = line.substr(0, at);
    std::mbstate_t state{};
    const char* from = before.c_str();
    int column = 0;
    size_t left = before.size();
    while (left > 0) {
        wchar_t ch = 0;
        size_t used = std::mbrtowc(&ch, from, left, &state);
        // mbrtowc reports invalid or incomplete input as huge values, which the second test
        // catches.
        if (used == 0 || used > left) {
            return -1;
        }
        int width = wcwidth(ch);
        column += width > 0 ? width : 0;
        from += used;
        left -= used;
    }
    return column;
}

std::vector<std::string> Lines(const std::string& screen) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Text ending in a newline yields a last empty line: "a\nb\n" gives "a", "b" and "".
    while (start <= screen.size()) {
        size_t end = screen.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(screen.substr(start));
            break;
        }
        lines.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string LineWith(const std::string& screen, const std::string& text) {
    for (const std::string& line : Lines(screen)) {
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    return "";
}

} // namespace tty_testing
