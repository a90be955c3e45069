// Making the terminal display: it needs terminals on standard input and output, a terminal
// type that the terminal database knows and that can address the cursor, and a UTF-8 character type
// for the wide characters.
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <string>
#include <unistd.h>

#include "display/factory.h"
#include "display/recorded_display.h"
#include "display/tty/tty_display.h"

namespace host {
namespace {

bool Utf8Locale() {
    std::string codeset = nl_langinfo(CODESET);
    return codeset == "UTF-8" || codeset == "utf8";
}

} // namespace

std::unique_ptr<Display> MakeTtyDisplay(const DisplayOptions& options, std::string* error) {
    if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
        *error = "quorvane: the terminal display needs a terminal on standard input and output; "
                 "use --ui script";
        return nullptr;
    }
    if (!tty::Terminal::UsableType()) {
        const char* term = std::getenv("TERM");
        *error = std::string("quorvane: the terminal display cannot draw on this terminal (TERM=") +
                 (term != nullptr ? term : "") +
                 ": unknown, or without cursor addressing); use --ui script, or -l to list and -x "
                 "to extract without dialogs";
        return nullptr;
    }
    // Texts go to the terminal as UTF-8 whatever the locale says, so the character type must
    // be UTF-8 for the wide characters to take their cells.
    if (std::setlocale(LC_CTYPE, "") == nullptr || !Utf8Locale()) {
        if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr || !Utf8Locale()) {
            *error = "quorvane: the terminal display needs a UTF-8 locale (LANG=C.UTF-8); "
                     "use --ui script";
            return nullptr;
        }
    }
    std::unique_ptr<Transcript> transcript = OpenTranscript(options, error);
    if (!transcript && !options.transcriptPath.empty()) {
        return nullptr;
    }
    return WithTranscript(std::make_unique<tty::TtyDisplay>(), std::move(transcript));
}

} // namespace host
