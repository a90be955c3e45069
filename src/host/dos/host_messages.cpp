// Host messages: the last failed DOS call, the host's notes and the files written, kept for the
// displays and the launcher.
#include "dos/host_messages.h"

#include "dos/terminal_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dos/code_page.h"
#include "dos/host_paths.h"
#include "dos/written_files.h"

namespace host {
namespace {

// More folder trees than this in the summary are merged into their common folders.
constexpr size_t MAX_SUMMARY_TREES = 4;

struct Messages {
    uint64_t call = 0;
    std::optional<DosFailure> last;
    bool lastShown = false; // a box already took the last failure as its cause
    std::map<uint64_t, std::function<void(const HostNote&)>> listeners;
    uint64_t lastListener = 0;
    bool deferred = false;
    std::set<std::pair<std::string, std::string>> notesSeen;
    std::vector<std::string> kept; // lines for PrintDeferredMessages
    // The files written, kept small however many there are: a hash of each DOS path (so that
    // a file written twice counts once) and the index of its host folder.
    WrittenFiles written;
    std::vector<std::string> writtenFolders;
    std::unordered_map<std::string, uint32_t> writtenFolderIndex;
};

Messages& State() {
    static Messages messages;
    return messages;
}

std::string Below(const std::string& path, const std::string& dir) {
    if (path == dir) {
        return {};
    }
    return path.substr(dir == "/" ? 1 : dir.size() + 1);
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The deepest folder holding both.
std::string CommonFolder(const std::string& a, const std::string& b) {
    std::string common = a;
    while (!IsAtOrBelow(b, common)) {
        common = ParentOf(common);
    }
    return common;
}

// Path order with '/' before every other byte, so that a folder's subfolders follow it at once.
struct PathLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return Key(x) < Key(y); });
    }
    static int Key(char c) { return c == '/' ? -1 : static_cast<unsigned char>(c); }
};

void Print(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", TerminalSafe(line).c_str());
}

} // namespace

std::string DosFailure::Text() const {
    std::string text = "cannot " + function;
    const std::string& path = shownPath.empty() ? dosPath : shownPath;
    if (!path.empty()) {
        text += " " + AnsiToUtf8(path);
    }
    if (!hostPath.empty()) {
        text += " (" + HostPathForUser(hostPath) + ")";
    }
    return text + ": " + reason;
}

uint64_t BeginDosCall() {
    return ++State().call;
}

void NoteDosFailure(DosFailure failure) {
    failure.call = State().call;
    State().last = std::move(failure);
    State().lastShown = false;
}

void DescribePendingFailure() {
    Messages& state = State();
    if (!state.last || !state.last->describe) {
        return;
    }
    // Taken out first: the lookup it makes may itself report a change of the host.
    std::function<void(DosFailure&)> describe = std::move(state.last->describe);
    state.last->describe = nullptr;
    describe(*state.last);
}

DosFailure& RecordDosFailure() {
    Messages& state = State();
    if (!state.last) {
        state.last.emplace();
    }
    DosFailure& failure = *state.last;
    failure.function.clear();
    failure.dosPath.clear();
    failure.hostPath.clear();
    failure.dosError = 0;
    failure.reason.clear();
    failure.shownPath.clear();
    failure.describe = nullptr;
    failure.call = state.call;
    state.lastShown = false;
    return failure;
}

const DosFailure* LastDosFailure() {
    DescribePendingFailure();
    return State().last ? &*State().last : nullptr;
}

std::string DescribeDosFailure(const DosFailure& failure) {
    return failure.Text();
}

std::optional<std::string> TakeCauseForBox() {
    Messages& state = State();
    if (!state.last || state.lastShown || state.last->call != state.call) {
        return std::nullopt;
    }
    state.lastShown = true;
    DescribePendingFailure();
    return state.last->Text();
}

void NoteMemoryExhausted(uint64_t wanted, uint64_t left, uint64_t budget) {
    DosFailure failure;
    failure.function = "allocate " + std::to_string(wanted) + " bytes of global memory";
    failure.reason = "the machine has " + std::to_string(budget / 1024) + " KiB (--memory) and " +
                     std::to_string(left) + " bytes are left";
    NoteDosFailure(std::move(failure));
}

void ClearDosFailure() {
    State().last.reset();
    State().lastShown = false;
}

void Note(const std::string& kind, const std::string& utf8Text) {
    Messages& state = State();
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
    uint64_t id = ++State().lastListener;
    State().listeners[id] = std::move(listener);
    return id;
}

void RemoveNoteListener(uint64_t id) {
    State().listeners.erase(id);
}

void SetMessagesDeferred(bool deferred) {
    State().deferred = deferred;
}

bool MessagesDeferred() {
    return State().deferred;
}

void KeepBoxCause(const std::string& boxTextUtf8, const std::string& cause) {
    State().kept.push_back(boxTextUtf8 + "; cause: " + cause);
}

void PrintDeferredMessages() {
    std::vector<std::string> lines;
    lines.swap(State().kept);
    for (const std::string& line : lines) {
        Print(line);
    }
}

void CountWrittenFile(const std::string& dosPath, const std::string& hostPath) {
    Messages& state = State();
    std::string folder = ParentOf(hostPath);
    // Most files go where the one before went: that folder's index is found without a new entry.
    auto it = state.writtenFolderIndex.find(folder);
    if (it == state.writtenFolderIndex.end()) {
        it = state.writtenFolderIndex
                 .emplace(folder, static_cast<uint32_t>(state.writtenFolders.size()))
                 .first;
        state.writtenFolders.push_back(folder);
    }
    state.written.Add(std::hash<std::string>()(dosPath), it->second);
}

void ForgetWrittenFile(const std::string& dosPath) {
    State().written.Remove(std::hash<std::string>()(dosPath));
}

std::vector<std::string> WrittenFilesSummary() {
    // Counted by folder index first, so that each folder's path is looked up once, not once
    // per file.
    const std::vector<std::string>& folders = State().writtenFolders;
    std::vector<size_t> filesIn(folders.size());
    State().written.ForEach([&](uint32_t folder) { ++filesIn[folder]; });
    std::map<std::string, size_t, PathLess> perFolder;
    for (size_t i = 0; i < folders.size(); ++i) {
        if (filesIn[i] != 0) {
            perFolder[folders[i]] += filesIn[i];
        }
    }
    // The trees: folders with no other written folder above them, merged pairwise (the closest
    // neighbours first) while there are too many to list.
    std::vector<std::string> trees;
    for (const auto& [folder, count] : perFolder) {
        if (trees.empty() || !IsAtOrBelow(folder, trees.back())) {
            trees.push_back(folder);
        }
    }
    while (trees.size() > MAX_SUMMARY_TREES) {
        std::string bestCommon;
        for (size_t i = 0; i + 1 < trees.size(); ++i) {
            std::string common = CommonFolder(trees[i], trees[i + 1]);
            if (common.size() > bestCommon.size()) {
                bestCommon = common;
            }
        }
        // The common folder takes the place of every tree it holds.
        std::erase_if(trees,
                      [&](const std::string& tree) { return IsAtOrBelow(tree, bestCommon); });
        trees.push_back(bestCommon);
        std::sort(trees.begin(), trees.end(), PathLess());
    }
    std::vector<std::string> lines;
    for (const std::string& tree : trees) {
        size_t files = 0;
        for (const auto& [folder, count] : perFolder) {
            files += IsAtOrBelow(folder, tree) ? count : 0;
        }
        lines.push_back("wrote " + std::to_string(files) + (files == 1 ? " file" : " files") +
                        " under " + HostPathForUser(tree));
    }
    return lines;
}

std::string HostPathForUser(const std::string& hostPath) {
    std::string cwd = RealPath(".");
    const char* homeVariable = std::getenv("HOME");
    std::string home =
        homeVariable != nullptr && homeVariable[0] == '/' ? RealPath(homeVariable) : std::string();
    bool inCwd = IsAtOrBelow(hostPath, cwd) && cwd != "/";
    bool inHome = IsAtOrBelow(hostPath, home) && home != "/";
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
    Messages& state = State();
    auto listeners = std::move(state.listeners);
    uint64_t lastListener = state.lastListener;
    bool deferred = state.deferred;
    state = Messages();
    state.listeners = std::move(listeners);
    state.lastListener = lastListener;
    state.deferred = deferred;
}

} // namespace host
