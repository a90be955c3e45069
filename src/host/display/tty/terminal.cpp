/*
 * Opens and closes the curses session and prepares what a signal handler needs to give the
 * terminal back without curses. Start records the line mode, opens curses, collects the reset text
 * in saved and then arms the handlers; Stop takes this down again. The handlers reach only
 * file-level state, so saved and inCurses serve a single session at a time. SIGINT just sets a
 * flag, which TakeInterrupt hands over later.
 */
#include "display/tty/terminal.h"

#include <csignal>
#include <cstring>
#include <curses.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

namespace host::tty {
namespace {

// Curses waits this long to tell a lone Escape from the start of a key sequence; a long wait would
// make the Escape key feel late.
constexpr int ESCAPE_DELAY_MS = 25;
// SIGTERM and SIGHUP end the run in order instead (dos/stop_signals.h): the display then
// gives the terminal back as on a normal end.
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// What the signal handlers need, kept where they can reach it without allocating.
struct Saved {
    termios lineMode{};
    bool haveLineMode = false;
    char reset[512] = {};
    size_t resetLength = 0;
    struct sigaction previous[sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]] = {};
    struct sigaction previousInterrupt {};
};
Saved saved;
volatile sig_atomic_t inCurses = 0;
volatile sig_atomic_t interrupted = 0;

// tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string;
// both are skipped. A value that does not fit is left out whole, since half an escape sequence
// would garble the terminal.
void AppendReset(const char* capability) {
    char* value = tigetstr(const_cast<char*>(capability));
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return;
    }
    size_t length = std::strlen(value);
    if (saved.resetLength + length < sizeof saved.reset) {
        std::memcpy(saved.reset + saved.resetLength, value, length);
        saved.resetLength += length;
    }
}

void AppendText(const char* text) {
    size_t length = std::strlen(text);
    if (saved.resetLength + length < sizeof saved.reset) {
        std::memcpy(saved.reset + saved.resetLength, text, length);
        saved.resetLength += length;
    }
}

void RestoreFromSignal() {
    if (inCurses == 0) {
        return;
    }
    // Cleared first, so that a second signal during the restore does not start it again.
    inCurses = 0;
    ssize_t ignored = write(STDOUT_FILENO, saved.reset, saved.resetLength);
    (void)ignored;
    if (saved.haveLineMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved.lineMode);
    }
}

void OnFatalSignal(int signal) {
    RestoreFromSignal();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    // The signal is blocked while its handler runs, so the raise takes effect on return and ends
    // the process with the original signal's status.
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void OnInterrupt(int) {
    interrupted = 1;
}

void InstallHandlers() {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i) {
        sigaction(FATAL_SIGNALS[i], &action, &saved.previous[i]);
    }
    struct sigaction interrupt {};
    interrupt.sa_handler = OnInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &saved.previousInterrupt);
}

void RemoveHandlers() {
    for (size_t i = 0; i < sizeof FATAL_SIGNALS / sizeof FATAL_SIGNALS[0]; ++i) {
        sigaction(FATAL_SIGNALS[i], &saved.previous[i], nullptr);
    }
    sigaction(SIGINT, &saved.previousInterrupt, nullptr);
}

} // namespace

bool Terminal::Start() {
    if (active_) {
        return true;
    }
    if (stopped_) {
        return false;
    }
    // Read before newterm and raw change the line mode.
    saved.haveLineMode = tcgetattr(STDIN_FILENO, &saved.lineMode) == 0;
    set_escdelay(ESCAPE_DELAY_MS);
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        return false;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    curs_set(0);
    // Presses are reported at once instead of being held back to be joined into clicks; the
    // display times double clicks itself.
    mouseinterval(0);
    bool mouse = mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED, nullptr) != 0;

    saved.resetLength = 0;
    if (mouse) {
        AppendText("\033[?1000l\033[?1002l\033[?1006l");
    }
    AppendReset("sgr0");
    AppendReset("cnorm");
    AppendReset("rmkx");
    AppendReset("rmcup");
    // The handlers write saved.reset, so it is complete before they are installed.
    InstallHandlers();
    inCurses = 1;
    active_ = true;
    return true;
}

void Terminal::Stop() {
    if (!active_) {
        // A Stop before any Start also bars later starts.
        stopped_ = true;
        return;
    }
    active_ = false;
    stopped_ = true;
    inCurses = 0;
    curs_set(1);
    endwin();
    RemoveHandlers();
    if (saved.haveLineMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved.lineMode);
    }
}

Size Terminal::Cells() const {
    Size size;
    if (active_) {
        size.cols = COLS;
        size.rows = LINES;
    }
    return size;
}

bool Terminal::UsableType() {
    // With a status pointer, setupterm returns an error instead of printing a message and ending
    // the process.
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
        return false;
    }
    // Dialogs are drawn at their places: a terminal that cannot put the cursor anywhere (dumb,
    // a printing one, or a generic entry) would show a garbled line.
    char* move = tigetstr(const_cast<char*>("cup"));
    bool usable = move != nullptr && move != reinterpret_cast<char*>(-1) &&
                  tigetflag(const_cast<char*>("hc")) <= 0 &&
                  tigetflag(const_cast<char*>("gn")) <= 0;
    del_curterm(cur_term);
    cur_term = nullptr;
    return usable;
}

bool Terminal::TakeInterrupt() {
    if (interrupted == 0) {
        return false;
    }
    interrupted = 0;
    return true;
}

} // namespace host::tty
