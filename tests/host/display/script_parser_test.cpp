// The script language: what each line means and which lines are refused.
#include <gtest/gtest.h>

#include "display/script.h"

namespace {

using host::ActionKind;
using host::ParseScript;
using host::ScriptAction;

// Feeds script text to ParseScript and compares the fields of the actions it yields; refused lines
// are checked by their error message. ParseOne serves the table of valid lines and expects exactly
// one action from its text. When none comes back it has recorded a failure and returns a default
// action, so the caller goes on without indexing an empty vector.
ScriptAction ParseOne(const std::string& line) {
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_TRUE(ParseScript(line, &actions, &error)) << error;
    EXPECT_EQ(actions.size(), 1u) << line;
    return actions.empty() ? ScriptAction() : actions[0];
}

TEST(ScriptParser, ActionsAndTheirArguments) {
    // Fields that a kind does not use are expected to be zero, empty or false, so an argument
    // stored in the wrong field shows.
    struct Case {
        const char* line;
        ActionKind kind;
        int16_t id;
        std::string text;
        WPARAM key;
        bool shift;
        bool alt;
        int16_t answer;
        uint32_t ms;
    };
    // Only one space after type is a separator; the rest, further spaces and # included, is the
    // text, so two spaces give a text that starts with one. After answer or click a # starts a
    // comment. Alt+d gives 'D' because the virtual-key code of a letter is its capital.
    const Case cases[] = {
        {"answer yes", ActionKind::Answer, 0, "", 0, false, false, IDYES, 0},
        {"  answer Cancel   # the overwrite question", ActionKind::Answer, 0, "", 0, false, false,
         IDCANCEL, 0},
        {"answer ok", ActionKind::Answer, 0, "", 0, false, false, IDOK, 0},
        {"type C:\\MY DIR  ", ActionKind::Type, 0, "C:\\MY DIR  ", 0, false, false, 0, 0},
        {"type # typed, not a comment", ActionKind::Type, 0, "# typed, not a comment", 0, false,
         false, 0, 0},
        {"type  leading", ActionKind::Type, 0, " leading", 0, false, false, 0, 0},
        {"type", ActionKind::Type, 0, "", 0, false, false, 0, 0},
        {"key Enter", ActionKind::Key, 0, "", VK_RETURN, false, false, 0, 0},
        {"key shift+tab", ActionKind::Key, 0, "", VK_TAB, true, false, 0, 0},
        {"key Backspace", ActionKind::Key, 0, "", VK_BACK, false, false, 0, 0},
        {"key Alt+d", ActionKind::Key, 0, "", 'D', false, true, 0, 0},
        {"click 104  # Browse", ActionKind::Click, 104, "", 0, false, false, 0, 0},
        {"click -1", ActionKind::Click, -1, "", 0, false, false, 0, 0},
        {"dblclick 1121 [..]", ActionKind::DoubleClick, 1121, "[..]", 0, false, false, 0, 0},
        {"dblclick 1121 [MY DIR]", ActionKind::DoubleClick, 1121, "[MY DIR]", 0, false, false, 0,
         0},
        {"close", ActionKind::Close, 0, "", 0, false, false, 0, 0},
        {"wait 700", ActionKind::Wait, 0, "", 0, false, false, 0, 700},
        {"wait-for 102 Extract57%", ActionKind::WaitFor, 102, "Extract57%", 0, false, false, 0, 0},
        {"wait-for 100 ", ActionKind::WaitFor, 100, "", 0, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScriptAction action = ParseOne(c.line);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.id, c.id);
        EXPECT_EQ(action.text, c.text);
        EXPECT_EQ(action.key, c.key);
        EXPECT_EQ(action.shift, c.shift);
        EXPECT_EQ(action.alt, c.alt);
        EXPECT_EQ(action.answer, c.answer);
        EXPECT_EQ(action.ms, c.ms);
    }
}

TEST(ScriptParser, CommentsBlankLinesAndLineEndsAreSkipped) {
    std::vector<ScriptAction> actions;
    std::string error;
    ASSERT_TRUE(
        ParseScript("# a comment\r\n\r\n   \n\tclick 1\r\n  # another\nclose", &actions, &error))
        << error;
    ASSERT_EQ(actions.size(), 2u);
    // Skipped lines still count: a comment, an empty line and a blank one are 1 to 3, so the
    // indented click is on 4; the next comment takes 5 and close 6.
    EXPECT_EQ(actions[0].line, 4);
    EXPECT_EQ(actions[0].source, "click 1");
    EXPECT_EQ(actions[1].line, 6);
    // Parsing an empty text succeeds and clears the vector, which still held the two actions.
    EXPECT_TRUE(ParseScript("", &actions, &error));
    EXPECT_TRUE(actions.empty());
}

TEST(ScriptParser, ALineThatCannotBeUnderstoodNamesItsNumber) {
    // Key and answer names ignore case, but the verb does not, so 'Click 1' is refused. An id must
    // fit int16_t, whose maximum is 32767, which rules out 70000.
    const char* bad[] = {"jump 3",       "answer maybe", "key F13",   "key Alt+",  "click",
                         "click x",      "click 70000",  "wait -5",   "wait soon", "wait-for",
                         "wait-for x y", "dblclick 5",   "close now", "Click 1"};
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        std::vector<ScriptAction> actions;
        std::string error;
        // The empty second line counts as well, which puts the bad line on 3.
        EXPECT_FALSE(ParseScript(std::string("click 1\n\n") + line + "\nclose", &actions, &error));
        EXPECT_EQ(error.rfind("line 3: ", 0), 0u) << error;
        EXPECT_NE(error.find(line), std::string::npos) << error;
    }
}

} // namespace
