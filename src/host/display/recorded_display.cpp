/*
 * Wraps another display and writes what passes through it to a transcript, one JSON line per
 * event, before or after handing the call to the inner display. A message box runs first, because
 * its line needs the answer; the other events are written and then forwarded. Host notes arrive by
 * a listener instead, registered for the life of the object. The caller opens the transcript with
 * OpenTranscript and then passes it with the display to WithTranscript, which adds the wrapper
 * only if there is one.
 */
#include "display/recorded_display.h"

#include <algorithm>
#include <cstdio>

#include "base/host_notes.h"
#include "base/task_exit.h"
#include "base/terminal_text.h"
#include "display/script.h"
#include "kernel/machine.h"

namespace host {
namespace {

constexpr int TRANSCRIPT_LOST_EXIT = 2;

} // namespace

RecordedDisplay::RecordedDisplay(std::unique_ptr<Display> inner,
                                 std::unique_ptr<Transcript> transcript)
    : inner_(std::move(inner)), transcript_(std::move(transcript)) {
    // The listener captures this and uses transcript_, so the destructor has to remove it; its
    // body runs before the members are destroyed.
    noteListener_ = AddNoteListener([this](const HostNote& note) {
        transcript_->Write(JsonLine("note").Utf8("kind", note.kind).Utf8("text", note.text));
    });
}

RecordedDisplay::~RecordedDisplay() {
    RemoveNoteListener(noteListener_);
}

int16_t RecordedDisplay::RunMessageBox(const MessageBoxView& box) {
    int16_t answer = inner_->RunMessageBox(box);
    JsonLine line("box");
    if (box.ownerTemplate) {
        line.Utf8("owner", *box.ownerTemplate);
    } else {
        line.Null("owner");
    }
    line.Number("style", box.style).Text("caption", box.caption).Text("text", box.text);
    if (answer == 0) {
        line.Null("answer"); // the box could not be shown
    } else {
        line.Utf8("answer", ButtonName(answer));
    }
    if (box.cause) {
        line.Utf8("cause", *box.cause);
    }
    transcript_->Write(line);
    return answer;
}

void RecordedDisplay::DialogShown(const DialogView& dialog) {
    std::vector<std::pair<std::string, std::string>> items;
    int16_t focus = 0;
    for (const ControlView& control : dialog.controls) {
        std::string key = std::to_string(control.id);
        // Control ids become the keys of a JSON object, so each may appear once: of two visible
        // controls with id -1, only the first is kept. A hidden control does not take the key from
        // a later visible one.
        bool seen = std::any_of(items.begin(), items.end(),
                                [&](const auto& item) { return item.first == key; });
        if (control.visible && !seen) {
            items.emplace_back(key, control.text);
        }
        // Taken whether or not the control went into items; with no focused control the line says
        // 0.
        if (control.focused) {
            focus = control.id;
        }
    }
    JsonLine line("dialog");
    line.Utf8("template", dialog.templateName)
        .Text("caption", dialog.caption)
        .TextObject("items", items);
    line.Number("x", dialog.rect.left).Number("y", dialog.rect.top);
    line.Number("width", dialog.rect.right - dialog.rect.left)
        .Number("height", dialog.rect.bottom - dialog.rect.top);
    transcript_->Write(line.Number("focus", focus));
    inner_->DialogShown(dialog);
}

void RecordedDisplay::TextSet(const DialogView& dialog, int16_t id, const std::string& text,
                              bool changed) {
    // A set that changes nothing leaves no line, but the inner display is still told.
    if (changed) {
        JsonLine line("text");
        line.Utf8("template", dialog.templateName).Number("id", id).Text("text", text);
        transcript_->Write(line);
    }
    inner_->TextSet(dialog, id, text, changed);
}

void RecordedDisplay::DialogEnded(const std::string& templateName, HWND dialog, int16_t result) {
    transcript_->Write(JsonLine("end").Utf8("template", templateName).Number("result", result));
    inner_->DialogEnded(templateName, dialog, result);
}

void RecordedDisplay::RunReported(const RunRequest& request, bool started) {
    JsonLine line("run");
    line.Text("file", request.file);
    if (request.params) {
        line.Text("params", *request.params);
    } else {
        // Null keeps a run without parameters distinct from one given an empty string.
        line.Null("params");
    }
    transcript_->Write(line.Text("dir", request.dir).Bool("started", started));
    inner_->RunReported(request, started);
}

// A transcript that lost lines is an error of the run: named once the run is over (and the
// terminal given back), and the exit code is 2.
void RecordedDisplay::TaskEnded(int code) {
    transcript_->Write(JsonLine("exit").Number("code", code));
    inner_->TaskEnded(code);
    // Checked after the exit line is written, so a failure on that last line counts too. That line
    // holds the program's own code: a program ending with 0 is recorded as 0 even when the exit
    // code becomes 2.
    if (std::string failure = transcript_->Failure(); !failure.empty()) {
        std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(failure).c_str());
        SetTaskExitCode(TRANSCRIPT_LOST_EXIT);
    }
}

// Null has two meanings: with an empty path no transcript was asked for and error is untouched;
// otherwise opening failed and error says why.
std::unique_ptr<Transcript> OpenTranscript(const DisplayOptions& options, std::string* error) {
    if (options.transcriptPath.empty()) {
        return nullptr;
    }
    auto transcript = std::make_unique<Transcript>();
    std::string problem;
    if (!transcript->Open(options.transcriptPath, &problem)) {
        *error = "quorvane: " + problem;
        return nullptr;
    }
    return transcript;
}

std::unique_ptr<Display> WithTranscript(std::unique_ptr<Display> display,
                                        std::unique_ptr<Transcript> transcript) {
    if (!transcript) {
        return display;
    }
    return std::make_unique<RecordedDisplay>(std::move(display), std::move(transcript));
}

} // namespace host
