// A real terminal for the program: a private tmux server with one pane running sh, driven with
// send-keys and read with capture-pane. The pane keeps what was drawn when the program ends
// (no alternate screen), and each run is followed by a line "EXIT=<code>".
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tty_testing {

class TmuxTerminal {
  public:
    static bool Available();

    TmuxTerminal(const std::filesystem::path& dir, int cols = 100, int rows = 30);
    ~TmuxTerminal();
    TmuxTerminal(const TmuxTerminal&) = delete;
    TmuxTerminal& operator=(const TmuxTerminal&) = delete;

    bool Started() const { return started_; }
    // Runs the launcher with the arguments in the pane (with the environment's settings, such
    // as "TERM=dumb" or "-u" "DISPLAY", given to env), then `stty -a` into the file stty.txt of
    // the directory, then prints EXIT=<code of the launcher>.
    void Run(const std::vector<std::string>& args,
             const std::vector<std::string>& environment = {});
    // tmux key names ("Enter", "Tab", "Escape", "End", "C-c", "M-b", ...).
    void Keys(const std::vector<std::string>& keys);
    void Type(const std::string& utf8); // literal text
    // Changes the size of the terminal (the program hears of it as a resize).
    void Resize(int cols, int rows);
    // A left click at a cell (0-based), as an xterm reports it (X10 mouse protocol).
    void Click(int row, int col);
    std::string Screen() const;
    // The screen with its attributes as SGR escape sequences (capture-pane -e).
    std::string ScreenWithAttributes() const;
    // Polls the screen until the predicate holds (true) or the time is up (false).
    bool WaitUntil(const std::function<bool(const std::string&)>& done, int timeoutMs = 10000);
    bool WaitFor(const std::string& text, int timeoutMs = 10000);
    // The launcher's exit code once EXIT=<code> is on the screen.
    std::optional<int> WaitForExit(int timeoutMs = 20000);
    const std::string& LastScreen() const { return last_; }
    // The process id of the launcher running in the pane; 0 when there is none.
    int ProgramPid() const;

  private:
    std::string Tmux(const std::string& arguments) const;

    std::filesystem::path dir_;
    std::string socket_;
    bool started_ = false;
    std::string last_;
};

// The display column (cells, double-width characters counting two) where text starts in line;
// -1 when it is not there.
int ColumnOf(const std::string& line, const std::string& text);
std::vector<std::string> Lines(const std::string& screen);
// The line holding text; empty when none does.
std::string LineWith(const std::string& screen, const std::string& text);

} // namespace tty_testing
