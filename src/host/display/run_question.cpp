#include "display/run_question.h"

#include "base/code_page.h"
#include <fcntl.h>
#include <unistd.h>

#include "kernel/machine.h"

namespace host {
namespace {

std::string Describe(const RunRequest& request) {
    return AnsiToUtf8(request.file) + (request.params ? " " + AnsiToUtf8(*request.params) : "") +
           " in " + AnsiToUtf8(request.dir);
}

} // namespace

std::string TrimmedCaption(const std::string& caption) {
    size_t end = caption.find_last_not_of(" \t");
    return end == std::string::npos ? std::string() : caption.substr(0, end + 1);
}

std::string HostBoxCaption(const std::vector<DialogView>& shown) {
    std::string caption = shown.empty() ? std::string() : TrimmedCaption(shown.front().caption);
    return caption.empty() ? RUN_QUESTION_CAPTION : caption;
}

std::string RunQuestion(const RunRequest& request) {
    return "The archive asks to start a command now.\n\nCommand:   " + request.file +
           (request.params ? " " + *request.params : "") + "\nDirectory: " + request.dir + "\n" +
           (request.executable ? "Program:   " : "Opens:     ") + Utf8ToAnsi(request.hostPath) +
           "\n\nStart it?";
}

std::string RunNote(const RunRequest& request, bool started, std::optional<bool> consent) {
    if (started) {
        return "started " + Describe(request) + request.outputNote;
    }
    if (consent && !*consent) {
        return "not started (declined): " + Describe(request);
    }
    return "could not start " + Describe(request) +
           (request.failure.empty() ? std::string() : ": " + request.failure);
}

std::string RunSummary(const std::vector<std::string>& causes,
                       const std::vector<std::string>& notes,
                       const std::vector<std::string>& written) {
    std::string text;
    for (const std::vector<std::string>* part : {&causes, &notes, &written}) {
        for (const std::string& line : *part) {
            text += (text.empty() ? "" : "\n") + line;
        }
    }
    return written.empty() ? text + (text.empty() ? "" : "\n") + "wrote no files" : text;
}

bool TerminalAttached() {
    if (isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO)) {
        return true;
    }
    int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) {
        return false;
    }
    close(tty);
    return true;
}

} // namespace host
