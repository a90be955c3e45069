/*
 * Keeps one process-wide handler in a function-local static, so it is constructed before the first
 * swap or note uses it.
 */
#include "kernel/host_notes.h"

#include <utility>

namespace host {
namespace {

NoteHandler& Handler() {
    static NoteHandler handler;
    return handler;
}

} // namespace

NoteHandler SetNoteHandler(NoteHandler handler) {
    return std::exchange(Handler(), std::move(handler));
}

void NoteEvent(const std::string& text) {
    if (Handler()) {
        Handler()(text);
    }
}

} // namespace host
