// Reading the script language of script.h.
#include "display/script.h"

#include <cctype>
#include <charconv>
#include <strings.h>

namespace host {
namespace {

struct KeyName {
    const char* name;
    WPARAM key;
    bool shift;
};

// A combination needs a row of its own, because ParseKey compares the whole name: "Shift+Tab"
// matches here, while "Shift+Up" has no row and is an unknown key. The shifted rows carry the same
// key code as the plain ones and differ in the flag.
constexpr KeyName KEY_NAMES[] = {
    {"Enter", VK_RETURN, false},   {"Return", VK_RETURN, false},  {"Escape", VK_ESCAPE, false},
    {"Esc", VK_ESCAPE, false},     {"Tab", VK_TAB, false},        {"Shift+Tab", VK_TAB, true},
    {"Up", VK_UP, false},          {"Down", VK_DOWN, false},      {"Left", VK_LEFT, false},
    {"Right", VK_RIGHT, false},    {"Home", VK_HOME, false},      {"End", VK_END, false},
    {"Backspace", VK_BACK, false}, {"Delete", VK_DELETE, false},  {"Del", VK_DELETE, false},
    {"Space", VK_SPACE, false},    {"Shift+Left", VK_LEFT, true}, {"Shift+Right", VK_RIGHT, true},
    {"Shift+Home", VK_HOME, true}, {"Shift+End", VK_END, true},
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits off the first word; rest starts behind exactly one separating blank or tab.
void SplitWord(const std::string& text, std::string* word, std::string* rest) {
    // Further separators stay in rest: "type  hi" with two blanks gives the word "type" and the
    // rest " hi", so typed text can begin with a blank.
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end])) {
        ++end;
    }
    *word = text.substr(0, end);
    *rest = end < text.size() ? text.substr(end + 1) : std::string();
}

// An argument list without free text: trailing blanks and a trailing comment are dropped.
std::string WithoutComment(const std::string& text) {
    size_t end = text.size();
    for (size_t i = 0; i < text.size(); ++i) {
        // A '#' inside a word is kept, so "a#b" stays whole. For "5 # note" the cut falls at index
        // 2 and the loop below then drops the blank, leaving "5".
        if (text[i] == '#' && (i == 0 || IsBlank(text[i - 1]))) {
            end = i;
            break;
        }
    }
    while (end > 0 && IsBlank(text[end - 1])) {
        --end;
    }
    size_t start = 0;
    while (start < end && IsBlank(text[start])) {
        ++start;
    }
    return text.substr(start, end - start);
}

// The number must fill the whole text: from_chars skips no blanks and stops at the first foreign
// character, so "12x" fails on the end check. A value out of range for T fails through the status.
// After false the target must not be relied on, since "12x" has already stored 12 in it.
template <typename T>
bool ParseNumber(const std::string& text, T* value) {
    if (text.empty()) {
        return false;
    }
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return status == std::errc() && end == text.data() + text.size();
}

// The table goes first, then the Alt form, both without regard to case: "alt+f" sets key 'F' and
// alt. When nothing matches, the action is left unchanged.
bool ParseKey(const std::string& name, ScriptAction* action) {
    for (const KeyName& entry : KEY_NAMES) {
        if (strcasecmp(entry.name, name.c_str()) == 0) {
            action->key = entry.key;
            action->shift = entry.shift;
            return true;
        }
    }
    // The length test comes first, so name[4] exists and is the last character. The casts to
    // unsigned char matter because the ctype functions are undefined for negative char values.
    if (name.size() == 5 && strncasecmp(name.c_str(), "Alt+", 4) == 0 &&
        std::isalnum(static_cast<unsigned char>(name[4]))) {
        action->key = static_cast<WPARAM>(std::toupper(static_cast<unsigned char>(name[4])));
        action->alt = true;
        return true;
    }
    return false;
}

// Takes fewer names than ButtonName can return: "abort", "retry" and "ignore" are no answers here
// and make ParseLine report an error.
bool ParseAnswer(const std::string& name, ScriptAction* action) {
    struct Answer {
        const char* name;
        int16_t button;
    };
    constexpr Answer ANSWERS[] = {{"ok", IDOK}, {"yes", IDYES}, {"no", IDNO}, {"cancel", IDCANCEL}};
    for (const Answer& entry : ANSWERS) {
        if (strcasecmp(entry.name, name.c_str()) == 0) {
            action->answer = entry.button;
            return true;
        }
    }
    return false;
}

// One action line (without its line end, leading blanks removed); an error text or empty.
std::string ParseLine(const std::string& line, ScriptAction* action) {
    // The action word is compared exactly, so "Click" is unknown although key and answer names
    // ignore case. The kind is set before the arguments are checked, so a failed line leaves a
    // half-filled action that the caller has to drop.
    std::string word;
    std::string rest;
    SplitWord(line, &word, &rest);
    std::string args = WithoutComment(rest);
    if (word == "answer") {
        action->kind = ActionKind::Answer;
        return ParseAnswer(args, action) ? "" : "answer takes yes, no, cancel or ok";
    }
    if (word == "type") {
        action->kind = ActionKind::Type;
        // Takes rest and not args, so a '#' and trailing blanks belong to the text: "type a # b"
        // types "a # b". An empty text is accepted.
        action->text = rest;
        return "";
    }
    if (word == "key") {
        action->kind = ActionKind::Key;
        return ParseKey(args, action) ? "" : "unknown key '" + args + "'";
    }
    if (word == "click") {
        action->kind = ActionKind::Click;
        return ParseNumber(args, &action->id) ? "" : "click takes a control id";
    }
    if (word == "close") {
        action->kind = ActionKind::Close;
        // Tests args, so "close # done" passes.
        return args.empty() ? "" : "close takes nothing";
    }
    if (word == "wait") {
        action->kind = ActionKind::Wait;
        return ParseNumber(args, &action->ms) ? "" : "wait takes milliseconds";
    }
    if (word == "dblclick" || word == "wait-for") {
        action->kind = word == "dblclick" ? ActionKind::DoubleClick : ActionKind::WaitFor;
        std::string id;
        std::string text;
        // Splits the raw rest a second time: "dblclick 5 Item one" gives the id "5" and the text
        // "Item one", with a '#' in the text kept. Exactly one blank must stand before the id;
        // with two, id comes out empty and the number check fails.
        SplitWord(rest, &id, &text);
        action->text = text;
        if (!ParseNumber(id, &action->id)) {
            return word + " takes a control id and a text";
        }
        // An empty text is an error for dblclick alone; wait-for accepts an id without a text.
        if (action->kind == ActionKind::DoubleClick && text.empty()) {
            return "dblclick takes a control id and an item text";
        }
        return "";
    }
    return "unknown action '" + word + "'";
}

} // namespace

// Returns string literals, so the caller has nothing to free. A value outside the listed ids gives
// "none", not null.
const char* ButtonName(int16_t button) {
    switch (button) {
    case IDOK:
        return "ok";
    case IDCANCEL:
        return "cancel";
    case IDABORT:
        return "abort";
    case IDRETRY:
        return "retry";
    case IDIGNORE:
        return "ignore";
    case IDYES:
        return "yes";
    case IDNO:
        return "no";
    default:
        return "none";
    }
}

// Stops at the first bad line. The actions parsed before it stay in the vector, so a caller must
// look at the result before using them. The error text is written on failure only.
bool ParseScript(const std::string& script, std::vector<ScriptAction>* actions,
                 std::string* error) {
    actions->clear();
    size_t start = 0;
    int lineNumber = 0;
    while (start < script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) {
            end = script.size();
        }
        std::string line = script.substr(start, end - start);
        // For a last line without '\n' this goes one past the size and ends the loop. A final '\n'
        // adds no empty line.
        start = end + 1;
        // Counted before blank and comment lines are skipped, so the numbers in errors match the
        // lines of the script.
        ++lineNumber;
        // Lets scripts with CR LF line ends parse; otherwise the '\r' would end up in typed text
        // and spoil numbers.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        size_t first = 0;
        while (first < line.size() && IsBlank(line[first])) {
            ++first;
        }
        if (first == line.size() || line[first] == '#') {
            continue;
        }
        ScriptAction action;
        action.line = lineNumber;
        action.source = line.substr(first);
        // ParseLine reads action.source by reference while it fills the same action, so it must
        // not write to source.
        std::string problem = ParseLine(action.source, &action);
        if (!problem.empty()) {
            *error = "line " + std::to_string(lineNumber) + ": " + problem + " in '" +
                     action.source + "'";
            return false;
        }
        actions->push_back(std::move(action));
    }
    return true;
}

} // namespace host
