// The curses session on the process's terminal, and the guarantee that the terminal is given
// back in the mode it was found in: on a normal end, and on a fatal signal (the handler writes
// the terminal's reset sequence and the saved line mode, both async-signal-safe, then lets the
// signal do what it would have done). Ctrl+C arrives as a character (raw mode); a SIGINT from
// elsewhere is only recorded, so that the display can treat it as Close.
#pragma once

#include "display/tty/layout.h"

namespace host::tty {

class Terminal {
  public:
    Terminal() = default;
    ~Terminal() { Stop(); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts curses on standard input and output; false when it cannot. Once stopped, a
    // terminal does not start again (the process is ending).
    bool Start();
    void Stop();
    bool Active() const { return active_; }
    bool Stopped() const { return stopped_; }
    Size Cells() const;
    // Whether the terminal type is known to the terminal database and can address the cursor.
    static bool UsableType();
    // True once after a SIGINT arrived.
    static bool TakeInterrupt();

  private:
    bool active_ = false;
    bool stopped_ = false;
};

} // namespace host::tty
