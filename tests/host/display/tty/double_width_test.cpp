// The terminal display in a small terminal (60 x 20) with a Japanese caption and label: windows
// drawn over double-width characters, the browser's lists after a drive change, a notice taller
// than the screen, the consent box over the dialog, a terminal too small for a dialog, the
// button marks, and what the host says after the run.
#include "host/display/tty/tmux_terminal.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

using testing_support::BuildImage;
using testing_support::ImageSpec;
using testing_support::ReadFile;
using testing_support::StoredMember;
using testing_support::TempDir;
using testing_support::WriteFile;
using tty_testing::ColumnOf;
using tty_testing::Lines;
using tty_testing::LineWith;
using tty_testing::TmuxTerminal;

namespace {

namespace fs = std::filesystem;

// "日本語のセットアップ" and "展開先のフォルダを選んでください(&D):" in Shift-JIS.
const char CAPTION_SJIS[] = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x5a\x83\x62\x83\x67\x83\x41"
                            "\x83\x62\x83\x76";
const char CAPTION[] = "日本語のセットアップ";
const char LABEL_SJIS[] = "\x93\x57\x8a\x4a\x90\xe6\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82"
                          "\xf0\x91\x49\x82\xf1\x82\xc5\x82\xad\x82\xbe\x82\xb3\x82\xa2(&D):";

class SmallTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxTerminal::Available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        fs::create_directories(work());
        terminal_ = std::make_unique<TmuxTerminal>(dir_.path(), 60, 20);
        ASSERT_TRUE(terminal_->Started());
    }

    fs::path work() const { return dir_ / "work"; }

    static ImageSpec Japanese() {
        ImageSpec layout;
        layout.caption = CAPTION_SJIS;
        layout.dirLabel = LABEL_SJIS;
        layout.defaultDir = "D:\\OUT";
        layout.members = {StoredMember("README.TXT", "read me\r\n")};
        return layout;
    }

    void Start(const ImageSpec& layout, std::vector<std::string> options = {}) {
        WriteFile(dir_ / "image.exe", BuildImage(layout));
        std::vector<std::string> args = {"--machine", (dir_ / "machine").string(), "-C",
                                         work().string()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back((dir_ / "image.exe").string());
        terminal_->Run(args);
    }

    // Waits until the main dialog is drawn whole.
    void WaitForMainDialog() {
        ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
            return screen.find(CAPTION) != std::string::npos &&
                   screen.find("Close") != std::string::npos &&
                   screen.find("└") != std::string::npos;
        })) << Shown();
    }

    TmuxTerminal& term() { return *terminal_; }
    std::string Shown() const { return "the screen was:\n" + terminal_->LastScreen(); }

    TempDir dir_;
    std::unique_ptr<TmuxTerminal> terminal_;
};

// The cells before a byte offset of a line (double-width characters counting two).
int CellsBefore(const std::string& line, size_t at) {
    return ColumnOf(line.substr(0, at) + "\n", "\n");
}

// The frame character of a line at a cell column; empty when none stands there.
std::string FrameAt(const std::string& line, int col) {
    for (const char* edge : {"│", "┘", "┤", "┐"}) {
        for (size_t at = line.find(edge); at != std::string::npos; at = line.find(edge, at + 1)) {
            if (CellsBefore(line, at) == col) {
                return edge;
            }
        }
    }
    return {};
}

// The window whose caption line holds marker: every line from its caption down to its bottom
// corner has its right edge in the column of its top right corner.
void ExpectWindowWhole(const std::string& screen, const std::string& marker) {
    std::vector<std::string> lines = Lines(screen);
    size_t captionRow = 0;
    while (captionRow < lines.size() && lines[captionRow].find(marker) == std::string::npos) {
        ++captionRow;
    }
    ASSERT_LT(captionRow, lines.size()) << marker << "\n" << screen;
    ASSERT_GT(captionRow, 0u) << screen;
    const std::string& top = lines[captionRow - 1];
    size_t corner = top.rfind("┐");
    ASSERT_NE(corner, std::string::npos) << "no top edge above " << marker << "\n" << screen;
    int right = CellsBefore(top, corner);
    bool closed = false;
    for (size_t i = captionRow; i < lines.size() && !closed; ++i) {
        std::string edge = FrameAt(lines[i], right);
        EXPECT_FALSE(edge.empty()) << "line " << i << " lost the right edge of the window of '"
                                   << marker << "': " << lines[i] << "\n"
                                   << screen;
        closed = edge == "┘";
    }
    EXPECT_TRUE(closed) << "no bottom corner under '" << marker << "'\n" << screen;
}

TEST_F(SmallTerminal, WindowsOverDoubleWidthTextKeepTheirRows) {
    for (int i = 1; i <= 12; ++i) {
        fs::create_directories(work() / ("DIR" + std::to_string(i)));
    }
    fs::create_directories(dir_ / "machine" / "WINDOWS");
    Start(Japanese());
    WaitForMainDialog();
    ExpectWindowWhole(term().LastScreen(), CAPTION);

    // The browser covers part of the caption's double-width characters.
    term().Keys({"M-b"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
        return screen.find("[DIR1]") != std::string::npos &&
               screen.find("Drives") != std::string::npos;
    })) << Shown();
    ExpectWindowWhole(term().LastScreen(), "Browse");
    // The list's first row: the line that holds its upper scroll mark.
    std::string firstRow = LineWith(term().LastScreen(), "↑");
    size_t open = firstRow.find("[DIR");
    ASSERT_NE(open, std::string::npos) << Shown();
    const std::string firstItem = firstRow.substr(open, firstRow.find(']', open) - open + 1);

    // Scrolled down, then another drive: the rows and the scroll marks stay in their column.
    for (int i = 0; i < 12; ++i) {
        term().Keys({"Down"});
    }
    ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
        return screen.find("[DIR1]") == std::string::npos;
    })) << Shown();
    ExpectWindowWhole(term().LastScreen(), "Browse");
    term().Keys({"Tab"});
    term().Keys({"Up"});
    ASSERT_TRUE(term().WaitFor("[WINDOWS]")) << Shown();
    std::string screen = term().LastScreen();
    ExpectWindowWhole(screen, "Browse");
    EXPECT_EQ(ColumnOf(LineWith(screen, "[WINDOWS]"), "↑"),
              ColumnOf(LineWith(screen, "[WINDOWS]"), "[WINDOWS]") + 21)
        << screen;
    // Back on D:, the list filled anew starts at its top again.
    term().Keys({"Down"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return s.find("[WINDOWS]") == std::string::npos && s.find("[DIR") != std::string::npos;
    })) << Shown();
    EXPECT_NE(LineWith(term().LastScreen(), "↑").find(firstItem), std::string::npos)
        << firstItem << "\n"
        << Shown();
    ExpectWindowWhole(term().LastScreen(), "Browse");

    // The browser closes: the main dialog's caption row is whole again.
    term().Keys({"Escape"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return s.find("Drives") == std::string::npos && s.find(CAPTION) != std::string::npos;
    })) << Shown();
    screen = term().LastScreen();
    EXPECT_NE(LineWith(screen, CAPTION).find("[x]"), std::string::npos) << screen;
    ExpectWindowWhole(screen, CAPTION);
    term().Keys({"Escape"});
    EXPECT_TRUE(term().WaitForExit()) << Shown();
}

// A notice taller than the screen: its text scrolls and the buttons stay on the screen.
TEST_F(SmallTerminal, ALongNoticeScrollsAndKeepsItsButtons) {
    ImageSpec layout = Japanese();
    std::string notice;
    for (int i = 1; i <= 30; ++i) {
        notice += "Line " + std::to_string(i) + " of the notice.\r\n";
    }
    notice += "The end.";
    layout.members.insert(layout.members.begin(), StoredMember("!", notice));
    Start(layout);
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return s.find("Line 1 of") != std::string::npos && s.find("Yes") != std::string::npos;
    })) << Shown();
    std::string screen = term().LastScreen();
    EXPECT_EQ(screen.find("The end."), std::string::npos) << screen;
    EXPECT_NE(screen.find("↓"), std::string::npos) << screen;
    EXPECT_NE(LineWith(screen, "Yes").find("No"), std::string::npos) << screen;
    EXPECT_NE(screen.find("┘"), std::string::npos) << "the bottom of the box shows\n" << screen;

    term().Keys({"End"});
    ASSERT_TRUE(term().WaitFor("The end.")) << Shown();
    EXPECT_EQ(term().LastScreen().find("Line 1 of"), std::string::npos) << Shown();
    EXPECT_NE(term().LastScreen().find("Yes"), std::string::npos) << Shown();
    term().Keys({"Home"});
    ASSERT_TRUE(term().WaitFor("Line 1 of")) << Shown();
    term().Keys({"PageDown"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return s.find("Line 1 of") == std::string::npos;
    })) << Shown();
    term().Keys({"y"});
    WaitForMainDialog();
    term().Keys({"Escape"});
    EXPECT_TRUE(term().WaitForExit()) << Shown();
}

// The host's question about the command after extraction covers the dialog whole rather than
// cutting its frame.
TEST_F(SmallTerminal, TheConsentBoxDoesNotCutTheDialogFrame) {
    ImageSpec layout = Japanese();
    layout.runCommand = "README.TXT";
    Start(layout);
    WaitForMainDialog();
    term().Keys({"Enter"});
    ASSERT_TRUE(term().WaitFor("Start it?")) << Shown();
    std::string screen = term().LastScreen();
    for (const std::string& line : Lines(screen)) {
        for (const char* cut : {"││", "┌│", "└└", "┌┌", "│└"}) {
            EXPECT_EQ(line.find(cut), std::string::npos) << line << "\n" << screen;
        }
    }
    // The box is titled with the archive's caption; the dialog's own caption bar is covered.
    size_t title = screen.find(CAPTION);
    ASSERT_NE(title, std::string::npos) << screen;
    EXPECT_EQ(screen.find(CAPTION, title + 1), std::string::npos) << "the dialog is covered\n"
                                                                  << screen;
    ExpectWindowWhole(screen, CAPTION);
    term().Keys({"Enter"});
    EXPECT_TRUE(term().WaitForExit()) << Shown();
}

// A terminal smaller than the dialog says so on one line, naming the size every window of the
// run needs: made exactly that large, it shows the main dialog and then the browser whole.
TEST_F(SmallTerminal, ATerminalTooSmallNamesTheSizeOfTheLargestWindow) {
    term().Resize(40, 10);
    Start(Japanese());
    const std::regex named("Too small: needs (\\d+)x(\\d+), is 40x10");
    ASSERT_TRUE(term().WaitUntil([&](const std::string& s) { return std::regex_search(s, named); }))
        << Shown();
    int lines = 0;
    for (const std::string& line : Lines(term().LastScreen())) {
        lines += line.find_first_not_of(' ') != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(lines, 1) << Shown();
    std::smatch size;
    const std::string screen = term().LastScreen();
    ASSERT_TRUE(std::regex_search(screen, size, named));
    const int cols = std::stoi(size[1]);
    const int rows = std::stoi(size[2]);
    // The browser is taller than the main dialog: a size that names only the main one fails.
    term().Resize(cols, rows);
    WaitForMainDialog();
    ExpectWindowWhole(term().LastScreen(), CAPTION);
    term().Keys({"M-b"});
    ASSERT_TRUE(term().WaitFor("Drives")) << Shown();
    EXPECT_EQ(term().LastScreen().find("Too small"), std::string::npos) << Shown();
    ExpectWindowWhole(term().LastScreen(), "Browse");
    term().Keys({"Escape"});
    WaitForMainDialog();
    term().Keys({"Escape"});
    EXPECT_TRUE(term().WaitForExit()) << Shown();
}

// As the README says: the default push button is marked < >, the focused one [ ], also where
// the label leaves little room.
TEST_F(SmallTerminal, ButtonMarksShowTheDefaultAndTheFocus) {
    Start(Japanese());
    WaitForMainDialog();
    EXPECT_TRUE(std::regex_search(LineWith(term().LastScreen(), "OK"), std::regex("<\\s+OK\\s+>")))
        << Shown();
    term().Keys({"Tab"}); // Browse...
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return std::regex_search(s, std::regex("<\\[Browse[.]*\\]>"));
    })) << Shown();
    EXPECT_TRUE(std::regex_search(LineWith(term().LastScreen(), "OK"), std::regex("\\s OK \\s")))
        << "OK is no longer the default\n"
        << Shown();
    term().Keys({"Tab"}); // OK
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return std::regex_search(s, std::regex("<\\s*\\[OK\\]\\s*>"));
    })) << Shown();
    term().Keys({"Escape"});
    EXPECT_TRUE(term().WaitForExit()) << Shown();
}

// What the host knows of an error box, and what the run wrote, show once the terminal is back;
// the transcript records what the terminal showed.
TEST_F(SmallTerminal, TheCauseAndTheSummaryFollowTheRun) {
    fs::create_directories(work() / "OUT");
    WriteFile(work() / "OUT" / "README.TXT", "old");
    chmod((work() / "OUT" / "README.TXT").c_str(), 0444);
    ImageSpec layout = Japanese();
    layout.flags = 0x02; // overwrite without asking
    Start(layout, {"--transcript", (dir_ / "t.jsonl").string()});
    WaitForMainDialog();
    term().Keys({"Enter"});
    ASSERT_TRUE(term().WaitFor("Open")) << Shown();
    EXPECT_EQ(term().LastScreen().find("cause:"), std::string::npos) << "not while drawing";
    term().Keys({"Enter"});
    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    std::string screen = term().LastScreen();
    // The lines wrap at the terminal's width wherever the image's path puts the break.
    std::string unwrapped = screen;
    unwrapped.erase(std::remove(unwrapped.begin(), unwrapped.end(), '\n'), unwrapped.end());
    EXPECT_NE(unwrapped.find("cause: cannot create D:\\OUT\\README.TXT"), std::string::npos)
        << screen;
    EXPECT_NE(unwrapped.find("the file is read-only"), std::string::npos) << screen;
    EXPECT_NE(screen.find("quorvane: wrote no files"), std::string::npos) << screen;
    std::string transcript = ReadFile(dir_ / "t.jsonl");
    EXPECT_NE(transcript.find("{\"event\":\"dialog\",\"template\":\"SfxDialog\""),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("\"cause\":\"cannot create D:\\\\OUT\\\\README.TXT"),
              std::string::npos)
        << transcript;
    EXPECT_NE(transcript.find("{\"event\":\"exit\",\"code\":" + std::to_string(*code) + "}"),
              std::string::npos)
        << transcript;
}

} // namespace
