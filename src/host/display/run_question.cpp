/*
 * Words the question put before a command starts and the one-line note told about it afterwards.
 */
#include "display/run_question.h"

#include "base/code_page.h"
#include "kernel/machine.h"

namespace host {
namespace {

std::string Describe(const RunRequest& request) {
    return AnsiToUtf8(request.file) + (request.params ? " " + AnsiToUtf8(*request.params) : "") +
           " in " + AnsiToUtf8(request.dir);
}

} // namespace

std::string RunQuestion(const RunRequest& request) {
    // The question is one ANSI text, so the host path, held as UTF-8, is converted while the
    // request's other strings go in as they are.
    return "The archive asks to start a command now.\n\nCommand:   " + request.file +
           (request.params ? " " + *request.params : "") + "\nDirectory: " + request.dir + "\n" +
           (request.executable ? "Program:   " : "Opens:     ") + Utf8ToAnsi(request.hostPath) +
           "\n\nStart it?";
}

std::string RunNote(const RunRequest& request, bool started, std::optional<bool> consent) {
    if (started) {
        return "started " + Describe(request);
    }
    // An empty consent means nobody was asked, so that case falls through to "could not start".
    if (consent && !*consent) {
        return "not started (declined): " + Describe(request);
    }
    return "could not start " + Describe(request);
}

} // namespace host
