/*
 * Takes the notes about what the host did, drops repeats, and passes each new one to the listeners
 * before printing it or keeping it for later. One shared state holds the listeners, the notes
 * already seen and the kept lines; the deferred flag in it decides between printing and keeping.
 * Host paths are shortened here too, for text meant for the user.
 */
#include "base/host_notes.h"

#include "base/code_page.h"
#include "base/dos_failure.h"
#include "base/host_paths.h"
#include "base/terminal_text.h"
#include "base/written_files.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace host {
namespace {

struct NoteState {
    std::map<uint64_t, std::function<void(const HostNote&)>> listeners;
    uint64_t lastListener = 0;
    bool deferred = false;
    std::set<std::pair<std::string, std::string>> notesSeen;
    std::vector<std::string> kept; // lines for PrintDeferredMessages
};

NoteState& Notes() {
    static NoteState state;
    return state;
}

// Expects path to be at or below dir. The root already ends in its slash, so only one character is
// cut there: "/a/b" gives "b" below "/a" and "a/b" below "/".
std::string Below(const std::string& path, const std::string& dir) {
    if (path == dir) {
        return {};
    }
    return path.substr(dir == "/" ? 1 : dir.size() + 1);
}

void Print(const std::string& line) {
    // Escaping also covers line breaks, so a name holding one still prints as a single line.
    std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(line).c_str());
}

} // namespace

void Note(const std::string& kind, const std::string& utf8Text) {
    NoteState& state = Notes();
    // The pair goes into the set before the listeners run, so a listener that raises the same note
    // again returns here instead of recursing.
    if (!state.notesSeen.emplace(kind, utf8Text).second) {
        return;
    }
    for (const auto& [id, listener] : state.listeners) {
        listener(HostNote{kind, utf8Text});
    }
    if (state.deferred) {
        state.kept.push_back("note: " + utf8Text);
    } else {
        Print("note: " + utf8Text);
    }
}

void NoteDevice(const std::string& dosPath) {
    Note("device", AnsiToUtf8(dosPath) + " is a device: nothing was written to a file");
}

void NoteAlias(const std::string& dosDir, const std::string& hostName, const std::string& alias,
               bool replaced) {
    std::string where = "'" + hostName + "' in " + AnsiToUtf8(dosDir);
    Note("alias", replaced ? "replaced " + where + ", " + AnsiToUtf8(alias) + " on the DOS side"
                           : "new name " + where + " is " + AnsiToUtf8(alias) + " on the DOS side");
}

void NoteRefusedName(const std::string& dosPath, const std::string& why) {
    Note("refused", "refused the name " + AnsiToUtf8(dosPath) + ": " + why);
}

uint64_t AddNoteListener(std::function<void(const HostNote&)> listener) {
    // Ids start at 1, and ResetHostMessages carries the counter over, so an old id does not come
    // to mean another listener.
    uint64_t id = ++Notes().lastListener;
    Notes().listeners[id] = std::move(listener);
    return id;
}

void RemoveNoteListener(uint64_t id) {
    Notes().listeners.erase(id);
}

void SetMessagesDeferred(bool deferred) {
    Notes().deferred = deferred;
}

bool MessagesDeferred() {
    return Notes().deferred;
}

void KeepBoxCause(const std::string& boxTextUtf8, const std::string& cause) {
    Notes().kept.push_back(boxTextUtf8 + "; cause: " + cause);
}

void PrintDeferredMessages() {
    std::vector<std::string> lines;
    // Swapping empties the list before printing, so a second call does not repeat these lines.
    lines.swap(Notes().kept);
    for (const std::string& line : lines) {
        Print(line);
    }
}

std::string HostPathForUser(const std::string& hostPath) {
    std::string cwd = RealPath(".");
    const char* homeVariable = std::getenv("HOME");
    // An unset or relative HOME gives an empty string, which IsAtOrBelow matches with nothing.
    std::string home =
        homeVariable != nullptr && homeVariable[0] == '/' ? RealPath(homeVariable) : std::string();
    bool inCwd = IsAtOrBelow(hostPath, cwd) && cwd != "/";
    bool inHome = IsAtOrBelow(hostPath, home) && home != "/";
    // When both directories contain the path, the longer one is closer. With home /home/u and
    // current directory /home/u/work, /home/u/work/a.txt becomes "a.txt" and /home/u/b.txt becomes
    // "~/b.txt"; if the two are the same directory, "~" wins.
    if (inHome && (!inCwd || home.size() >= cwd.size())) {
        std::string rest = Below(hostPath, home);
        return rest.empty() ? "~" : "~/" + rest;
    }
    if (inCwd) {
        std::string rest = Below(hostPath, cwd);
        return rest.empty() ? "." : rest;
    }
    return hostPath;
}

void ResetHostMessages() {
    ResetDosFailures();
    ResetWrittenFiles();
    NoteState& state = Notes();
    // Set aside because the assignment below replaces the whole state. Kept lines not yet printed
    // are lost with it.
    auto listeners = std::move(state.listeners);
    uint64_t lastListener = state.lastListener;
    bool deferred = state.deferred;
    state = NoteState();
    state.listeners = std::move(listeners);
    state.lastListener = lastListener;
    state.deferred = deferred;
}

} // namespace host
