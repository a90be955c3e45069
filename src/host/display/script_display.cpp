/*
 * Plays a parsed script in place of a user, on a clock of its own that moves only when a timer or
 * a scripted wait moves it. NextInput reads the action at the head: input actions become events
 * against the dialogs open at that moment, while the other kinds hold the rest back and let timers
 * run. RunMessageBox uses up answers and TextSet releases wait-fors, so both move the same head
 * that NextInput reads. Once the actions run out, AfterTheEnd supplies Enter and Escape. An action
 * that cannot be carried out goes to Fail, which ends the task.
 */
#include "display/script_display.h"

#include <algorithm>
#include <cstdio>

#include "base/code_page.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "kernel/machine.h"

namespace host {
namespace {

// After the end of the script the program gets this many Escapes before the run is called
// stuck; and a held action may see this many timer ticks.
constexpr unsigned MAX_END_INPUTS = 1000;
constexpr unsigned MAX_TIMER_RUNS = 100000;

// The kinds Resolve can turn into an event; Answer, Wait and WaitFor are left out because they
// hold the head until something else happens.
bool IsInputAction(ActionKind kind) {
    return kind == ActionKind::Type || kind == ActionKind::Key || kind == ActionKind::Click ||
           kind == ActionKind::DoubleClick || kind == ActionKind::Close;
}

std::optional<DialogView> TopShownDialog() {
    std::vector<DialogView> dialogs = ShownDialogs();
    if (dialogs.empty()) {
        return std::nullopt;
    }
    return dialogs.back();
}

// One line for standard error: line ends become blanks, a long text is cut short, and control
// characters are shown, not sent.
std::string OneLine(const std::string& utf8) {
    constexpr size_t LIMIT = 160;
    std::string line;
    for (char c : utf8) {
        line += c == '\r' || c == '\n' ? ' ' : c;
    }
    if (line.size() > LIMIT) {
        size_t cut = LIMIT;
        // Steps back over UTF-8 continuation bytes so that no character is split: when a
        // three-byte character fills bytes 159 to 161, byte 160 is a continuation, the cut moves
        // to 159 and the whole character is dropped.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        line = line.substr(0, cut) + "...";
    }
    // Escaping comes last, so the cut above cannot fall inside an escape; the limit therefore
    // counts bytes before escaping.
    return TerminalSafe(line);
}

} // namespace

ScriptDisplay::ScriptDisplay(std::vector<ScriptAction> actions, Transcript* transcript,
                             bool allowRun, std::string mainDialog)
    : actions_(std::move(actions)), transcript_(transcript), allowRun_(allowRun),
      mainDialog_(std::move(mainDialog)) {}

// The end of a wait and the tick count belong to the action at the head, so both start afresh for
// the next one.
void ScriptDisplay::Advance() {
    ++head_;
    waitUntil_.reset();
    timerRuns_ = 0;
}

// Does not return, and callers rely on that: Resolve uses the dialog and the control right after
// its checks. A null action means that the script has already ended; the transcript then gets a
// null line number.
void ScriptDisplay::Fail(const ScriptAction* action, const std::string& why) {
    std::string where = action != nullptr ? "script line " + std::to_string(action->line) + " ('" +
                                                action->source + "'): "
                                          : "script: ";
    std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(where + why).c_str());
    if (transcript_) {
        JsonLine line("error");
        if (action != nullptr) {
            line.Number("line", action->line);
        } else {
            line.Null("line");
        }
        transcript_->Write(line.Utf8("message", why));
    }
    ExitTask(SCRIPT_ERROR_EXIT);
}

// Text and keys carry no target and need no open dialog; the other kinds look up the topmost
// dialog now, not when the script was parsed, because dialogs come and go during the run.
InputEvent ScriptDisplay::Resolve(const ScriptAction& action) {
    InputEvent input;
    if (action.kind == ActionKind::Type) {
        input.kind = InputKind::Text;
        input.text = Utf8ToAnsi(action.text);
        return input;
    }
    if (action.kind == ActionKind::Key) {
        input.kind = InputKind::Key;
        input.key = action.key;
        input.shift = action.shift;
        input.alt = action.alt;
        return input;
    }
    std::optional<DialogView> dialog = TopShownDialog();
    if (!dialog) {
        Fail(&action, "no dialog is open");
    }
    if (action.kind == ActionKind::Close) {
        input.kind = InputKind::SysCommand;
        input.target = dialog->hwnd;
        input.command = SC_CLOSE;
        return input;
    }
    HWND control = GetDlgItem(dialog->hwnd, action.id);
    if (control == 0) {
        Fail(&action, dialog->templateName + " has no control " + std::to_string(action.id));
    }
    input.target = control;
    if (action.kind == ActionKind::Click) {
        input.kind = InputKind::Click;
        return input;
    }
    input.kind = InputKind::DoubleClick;
    // Script texts are UTF-8 while the controls hold ANSI, hence the conversion before the search;
    // a negative index means no such item.
    input.item = ListFind(control, Utf8ToAnsi(action.text));
    if (input.item < 0) {
        Fail(&action,
             "control " + std::to_string(action.id) + " has no item '" + action.text + "'");
    }
    return input;
}

// Moves the clock to the timer without ever turning it back: at 500, a timer due at 300 leaves it
// at 500. The count covers ticks since the last Advance, so a timer that rearms itself cannot hold
// one action for ever.
void ScriptDisplay::RunToTimer(uint32_t due, const ScriptAction* holding) {
    if (++timerRuns_ > MAX_TIMER_RUNS) {
        Fail(holding, "timers keep ticking and nothing else happens");
    }
    now_ = std::max(now_, due);
}

// Returning nothing hands control back to the caller, either because it did not want to wait or
// because the clock has just reached a timer. The loop goes round again only after a finished
// wait, to look at the next action in the same call.
std::optional<InputEvent> ScriptDisplay::NextInput(const InputWait& wait) {
    for (;;) {
        const ScriptAction* action = Head();
        if (action == nullptr) {
            return AfterTheEnd(wait);
        }
        if (IsInputAction(action->kind)) {
            InputEvent input = Resolve(*action);
            Advance();
            return input;
        }
        if (!wait.wait) {
            return std::nullopt;
        }
        if (action->kind == ActionKind::Wait) {
            if (!waitUntil_) {
                // Fixed once, since the wait may be left and entered again for several timers.
                // With the clock at 1000 and a wait of 500, the end is 1500: a timer due at 1200
                // moves the clock there and returns, and if the next is due at 1700, the clock
                // goes to 1500 and the script moves on.
                waitUntil_ = now_ + action->ms;
            }
            // A timer due exactly at the end of the wait still runs before the next action.
            if (wait.timerDue && *wait.timerDue <= *waitUntil_) {
                RunToTimer(*wait.timerDue, action);
                return std::nullopt;
            }
            now_ = *waitUntil_;
            Advance();
            continue;
        }
        // An answer or an unmet wait-for: only a timer can still change anything.
        if (wait.timerDue) {
            RunToTimer(*wait.timerDue, action);
            return std::nullopt;
        }
        if (action->kind == ActionKind::Answer) {
            Fail(action,
                 "the program waits for input and no message box is open to take the answer");
        }
        Fail(action, "the program waits for input and nothing is left that could set control " +
                         std::to_string(action->id) + " to '" + action->text + "'");
    }
}

// Once the script has ended: timers run; the first dialog that waits with none armed gets
// Enter when it is the main dialog, and every other wait gets Escape.
std::optional<InputEvent> ScriptDisplay::AfterTheEnd(const InputWait& wait) {
    if (!wait.wait) {
        return std::nullopt;
    }
    if (wait.timerDue) {
        RunToTimer(*wait.timerDue, nullptr);
        return std::nullopt;
    }
    // Counts the keys handed out after the script, not the timer runs, which have their own limit
    // in RunToTimer.
    if (++endInputs_ > MAX_END_INPUTS) {
        Fail(nullptr, "the script has ended and the program keeps waiting for input");
    }
    InputEvent input;
    input.kind = InputKind::Key;
    input.key = VK_ESCAPE;
    if (!endWaitSeen_) {
        // Set whether or not the dialog matches, so Enter can be given once at most, and only to
        // the first wait that gets this far.
        endWaitSeen_ = true;
        std::optional<DialogView> dialog = ViewDialog(wait.activeDialog);
        if (dialog && !mainDialog_.empty() && dialog->templateName == mainDialog_) {
            input.key = VK_RETURN;
        }
    }
    return input;
}

// An answer is used up only when it is at the head as the box opens. With any other action there,
// or none, the box gets its default button and the script stays where it is.
int16_t ScriptDisplay::RunMessageBox(const MessageBoxView& box) {
    int16_t answer = box.defaultButton;
    if (const ScriptAction* action = Head();
        action != nullptr && action->kind == ActionKind::Answer) {
        if (std::find(box.buttons.begin(), box.buttons.end(), action->answer) ==
            box.buttons.end()) {
            Fail(action,
                 std::string("the message box has no '") + ButtonName(action->answer) + "' button");
        }
        answer = action->answer;
        Advance();
    }
    std::string cause = box.cause ? "; cause: " + OneLine(*box.cause) : std::string();
    std::fprintf(stderr, "quorvane: [%s] %s -> %s%s\n", OneLine(AnsiToUtf8(box.caption)).c_str(),
                 OneLine(AnsiToUtf8(box.text)).c_str(), ButtonName(answer), cause.c_str());
    return answer;
}

bool ScriptDisplay::ConsentToRun(const RunRequest&) {
    return allowRun_;
}

void ScriptDisplay::TextSet(const DialogView&, int16_t id, const std::string& text, bool) {
    const ScriptAction* action = Head();
    // Only the head is compared, so a text set while an earlier action was still there does not
    // count. The changed flag is ignored: setting the same text again also releases the wait.
    if (action != nullptr && action->kind == ActionKind::WaitFor && action->id == id &&
        Utf8ToAnsi(action->text) == text) {
        Advance();
    }
}

void ScriptDisplay::RunReported(const RunRequest& request, bool started) {
    std::string what = TerminalSafe(AnsiToUtf8(request.file) +
                                    (request.params ? " " + AnsiToUtf8(*request.params) : ""));
    std::string dir = TerminalSafe(AnsiToUtf8(request.dir));
    if (started) {
        std::fprintf(stderr, "quorvane: started %s in %s\n", what.c_str(), dir.c_str());
    } else if (!allowRun_) {
        std::fprintf(stderr, "quorvane: not started (needs --allow-run): %s in %s\n", what.c_str(),
                     dir.c_str());
    } else {
        std::fprintf(stderr, "quorvane: could not start %s in %s\n", what.c_str(), dir.c_str());
    }
}

} // namespace host
