// The program in a real terminal: what a person sees and what their keys do, end to end.
#include "host/display/tty/tmux_terminal.h"
#include "support/image_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <sys/types.h>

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

// Shift-JIS for "日本語.TXT", and the host's UTF-8 name of that file.
const std::string SJIS_NAME = "\x93\xfa\x96\x7b\x8c\xea.TXT";
const std::string UTF8_NAME = "日本語.TXT";
const char CAPTION[] = "Quorvane Test Setup";

class TerminalDisplay : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxTerminal::Available()) {
            GTEST_SKIP() << "tmux is not installed";
        }
        fs::create_directories(work());
        terminal_ = std::make_unique<TmuxTerminal>(dir_.path());
        ASSERT_TRUE(terminal_->Started());
    }

    fs::path work() const { return dir_ / "work"; }

    // Writes the image and starts the program on it in the terminal.
    void Start(const ImageSpec& layout) {
        WriteFile(dir_ / "image.exe", BuildImage(layout));
        terminal_->Run({"--machine", (dir_ / "machine").string(), "-C", work().string(),
                        (dir_ / "image.exe").string()});
    }

    // Starts extracting the gigabyte of zeros (tests/fixtures/zeros_1g.lzh) and waits until its
    // progress shows, so the run is caught in the middle of writing BIG.DAT.
    void StartLongExtraction(uint8_t flags = 0) {
        ImageSpec layout;
        layout.flags = flags;
        layout.caption = CAPTION;
        layout.defaultDir = "D:\\";
        layout.members = testing_support::ReadArchiveMembers(
            ReadFile(fs::path(QUORVANE_SOURCE_DIR) / "tests/fixtures/zeros_1g.lzh"));
        ASSERT_EQ(layout.members.size(), 1u);
        Start(layout);
        ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
        term().Keys({"Enter"});
        static const std::regex running("BIG\\.DAT[\\s\\S]*Extract([1-9][0-9]?)%");
        ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
            return std::regex_search(screen, running);
        })) << Shown();
    }

    TmuxTerminal& term() { return *terminal_; }
    std::string Shown() const { return "the screen was:\n" + terminal_->LastScreen(); }
    std::string SttyOutput() const { return ReadFile(dir_ / "stty.txt"); }

    TempDir dir_;
    std::unique_ptr<TmuxTerminal> terminal_;
};

ImageSpec BasicImage() {
    ImageSpec layout;
    layout.caption = CAPTION;
    layout.defaultDir = "D:\\";
    layout.members = {StoredMember("README.TXT", "read me\r\n"),
                      StoredMember("DATA\\NOTES.TXT", std::string(100000, 'n'))};
    return layout;
}

// Every line from the caption to the bottom of the dialog ends its frame in the same column.
void ExpectRightEdgeAligned(const std::string& screen, const std::string& caption) {
    std::vector<std::string> lines = Lines(screen);
    size_t first = 0;
    while (first < lines.size() && lines[first].find(caption) == std::string::npos) {
        ++first;
    }
    ASSERT_LT(first, lines.size()) << screen;
    int edge = ColumnOf(lines[first], "│");
    ASSERT_GT(edge, 0) << screen;
    // The caption bar line itself starts with the frame; its right frame is the last "│".
    for (size_t i = first; i < lines.size() && lines[i].find("└") == std::string::npos; ++i) {
        size_t last = lines[i].rfind("│");
        ASSERT_NE(last, std::string::npos) << "line " << i << "\n" << screen;
        EXPECT_EQ(ColumnOf(lines[i], lines[i].substr(last)), edge)
            << "line " << i << ": " << lines[i] << "\n"
            << screen;
    }
}

// A terminal the display cannot draw on (no cursor addressing, or a type the database lacks):
// asked for, it is refused with exit code 2 and a line naming the ways that work; chosen
// automatically, the run goes on with the script display and extracts.
TEST_F(TerminalDisplay, TerminalsWithoutCursorAddressingAreRefusedOrSkipped) {
    for (const char* type : {"dumb", "no-such-terminal-type"}) {
        SCOPED_TRACE(type);
        WriteFile(dir_ / "image.exe", BuildImage(BasicImage()));
        std::string setting = std::string("TERM=") + type;
        fs::remove_all(work());
        fs::create_directories(work());
        term().Run({"--ui", "tty", "--machine", (dir_ / "machine").string(), "-C", work().string(),
                    (dir_ / "image.exe").string()},
                   {setting});
        std::optional<int> code = term().WaitForExit();
        ASSERT_TRUE(code.has_value()) << Shown();
        EXPECT_EQ(*code, 2) << Shown();
        std::string screen = term().LastScreen();
        EXPECT_NE(screen.find("--ui script"), std::string::npos) << Shown();
        EXPECT_NE(screen.find("-x"), std::string::npos) << Shown();
        EXPECT_FALSE(fs::exists(work() / "README.TXT"));

        term().Run({"--machine", (dir_ / "machine").string(), "-C", work().string(),
                    (dir_ / "image.exe").string()},
                   {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", setting});
        code = term().WaitForExit();
        ASSERT_TRUE(code.has_value()) << Shown();
        EXPECT_EQ(*code, 1) << "the script display extracted\n" << Shown();
        EXPECT_EQ(ReadFile(work() / "README.TXT"), "read me\r\n") << Shown();
    }
}

// The keys' hint lies on the bottom row under the dialog. Ctrl+Z stops the run as job control
// would (the process is stopped, not the key ignored); continued, it takes keys again.
TEST_F(TerminalDisplay, CtrlZStopsTheRunAndItGoesOnWhenContinued) {
    Start(BasicImage());
    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
    ASSERT_TRUE(term().WaitFor("Close")) << Shown();
    std::vector<std::string> lines = Lines(term().LastScreen());
    while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) {
        lines.pop_back();
    }
    ASSERT_EQ(lines.size(), 30u) << "the hint is on the last of the 30 rows\n" << Shown();
    EXPECT_EQ(lines.back().rfind("Tab: next field", 0), 0u) << Shown();
    int pid = term().ProgramPid();
    ASSERT_GT(pid, 0);
    auto state = [pid] {
        std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
        size_t paren = stat.rfind(')');
        return paren == std::string::npos || paren + 2 >= stat.size() ? '?' : stat[paren + 2];
    };
    term().Keys({"C-z"});
    char seen = '?';
    for (int i = 0; i < 100 && (seen = state()) != 'T'; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(seen, 'T') << "stopped";
    ASSERT_EQ(kill(pid, SIGCONT), 0);
    term().Keys({"Enter"});
    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code.has_value()) << Shown();
    EXPECT_EQ(*code, 1) << Shown();
    EXPECT_EQ(ReadFile(work() / "README.TXT"), "read me\r\n");
}

TEST_F(TerminalDisplay, MainDialogTakesATypedDestinationAndExtracts) {
    ImageSpec layout = BasicImage();
    layout.members.push_back(StoredMember("LAST.TXT", "new contents"));
    fs::create_directories(work() / "OUT");
    WriteFile(work() / "OUT" / "LAST.TXT", "old contents");
    Start(layout);

    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
    ASSERT_TRUE(term().WaitFor("Close")) << Shown();
    std::string screen = term().LastScreen();
    EXPECT_NE(screen.find("[D:\\"), std::string::npos) << screen;
    // The template's label: Shift-JIS with its mnemonic group, the letter underlined.
    EXPECT_NE(screen.find("解凍先ﾃﾞｨﾚｸﾄﾘ(Dﾃ):"), std::string::npos) << screen;
    std::string attributes = term().ScreenWithAttributes();
    EXPECT_TRUE(std::regex_search(attributes, std::regex("\\(\x1b\\[(?:[0-9]+;)*4mD")))
        << attributes;
    EXPECT_NE(screen.find("Browse..."), std::string::npos) << screen;
    EXPECT_NE(screen.find("OK"), std::string::npos) << screen;
    // The label and the buttons lie inside the dialog, under its caption bar.
    int captionRow = -1;
    int labelRow = -1;
    int buttonRow = -1;
    std::vector<std::string> lines = Lines(screen);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find(CAPTION) != std::string::npos) {
            captionRow = static_cast<int>(i);
        }
        if (lines[i].find("(D") != std::string::npos) {
            labelRow = static_cast<int>(i);
        }
        if (lines[i].find("Close") != std::string::npos) {
            buttonRow = static_cast<int>(i);
        }
    }
    EXPECT_LT(captionRow, labelRow) << screen;
    EXPECT_LT(labelRow, buttonRow) << screen;

    term().Keys({"End"});
    term().Type("out\\data2");
    ASSERT_TRUE(term().WaitFor("[D:\\OUT\\DATA2")) << Shown(); // ES_UPPERCASE
    term().Keys({"BSpace"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& s) {
        return s.find("[D:\\OUT\\DATA") != std::string::npos &&
               s.find("DATA2") == std::string::npos;
    })) << Shown();
    term().Keys({"BSpace", "BSpace", "BSpace", "BSpace", "BSpace", "Enter"});

    // The existing file stops the pass with a question, answered with a letter.
    ASSERT_TRUE(term().WaitFor("LAST.TXT' Overwritting OK?")) << Shown();
    screen = term().LastScreen();
    EXPECT_NE(screen.find("(?)"), std::string::npos) << screen;
    for (const char* button : {"Yes", "No", "Cancel"}) {
        EXPECT_NE(screen.find(button), std::string::npos) << button << "\n" << screen;
    }
    term().Keys({"n"});

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(ReadFile(work() / "OUT" / "README.TXT"), "read me\r\n");
    EXPECT_EQ(ReadFile(work() / "OUT" / "DATA" / "NOTES.TXT"), std::string(100000, 'n'));
    EXPECT_EQ(ReadFile(work() / "OUT" / "LAST.TXT"), "old contents"); // answered No
}

TEST_F(TerminalDisplay, JapaneseTextsTakeTheirCells) {
    ImageSpec layout = BasicImage();
    layout.dirLabel = "\x93\x57\x8a\x4a\x90\xe6\x82\xcc\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xf0"
                      "\x91\x49\x82\xf1\x82\xc5\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81\x42\x91\x53"
                      "\x95\x94\x82\xb1";
    layout.members.push_back(StoredMember(SJIS_NAME, "new contents"));
    WriteFile(work() / UTF8_NAME, "old contents");
    Start(layout);

    // A label of twenty double-width characters gets the 39 cells of its control: nineteen
    // show, and the frame stays where it is.
    // Wait for the whole dialog, not only the label: the terminal may show a half-drawn screen.
    ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
        return screen.find("展開先のフォルダを選んでください。全部") != std::string::npos &&
               screen.find("Close") != std::string::npos && screen.find("└") != std::string::npos;
    })) << Shown();
    EXPECT_EQ(LineWith(term().LastScreen(), "展開先").find("全部こ"), std::string::npos) << Shown();
    ExpectRightEdgeAligned(term().LastScreen(), CAPTION);
    term().Keys({"Enter"});

    // The question names the member; Tab moves from Yes to No, Enter presses it.
    ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
        return screen.find(UTF8_NAME + "' Overwritting OK?") != std::string::npos &&
               screen.find("Cancel") != std::string::npos;
    })) << Shown();
    std::string box = LineWith(term().LastScreen(), "Overwritting");
    std::string bottom = LineWith(term().LastScreen(), "Cancel");
    EXPECT_EQ(ColumnOf(box, "│  │"), ColumnOf(bottom, "│  │")) << term().LastScreen();
    term().Keys({"Tab"});
    term().Keys({"Enter"});

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(ReadFile(work() / UTF8_NAME), "old contents");
    EXPECT_EQ(ReadFile(work() / "README.TXT"), "read me\r\n");
}

TEST_F(TerminalDisplay, BrowserEntersADirectoryAndChoosesIt) {
    fs::create_directories(work() / "ALPHA");
    fs::create_directories(work() / "TARGET" / "INNER");
    Start(BasicImage());
    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();

    term().Keys({"M-b"}); // Alt+B: the Browse button's mnemonic
    ASSERT_TRUE(term().WaitFor("[TARGET]")) << Shown();
    EXPECT_NE(term().LastScreen().find("Directries:"), std::string::npos) << Shown();
    EXPECT_NE(term().LastScreen().find("[ALPHA]"), std::string::npos) << Shown();
    // Down twice selects TARGET; Enter on the list moves into it.
    term().Keys({"Down"});
    term().Keys({"Down"});
    term().Keys({"Enter"});
    ASSERT_TRUE(term().WaitFor("[INNER]")) << Shown();
    EXPECT_NE(term().LastScreen().find("D:\\TARGET"), std::string::npos) << Shown();
    // Tab past the drive list to OK, which takes the directory.
    term().Keys({"Tab"});
    term().Keys({"Tab"});
    term().Keys({"Enter"});
    ASSERT_TRUE(term().WaitUntil([](const std::string& screen) {
        return screen.find("Directries") == std::string::npos &&
               screen.find("[D:\\TARGET") != std::string::npos;
    })) << Shown();

    term().Keys({"Escape"});
    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(fs::exists(work() / "README.TXT"));
}

// A gigabyte of zeros: the progress shows while the member is decoded, and Close (Escape, or
// Ctrl+C, which acts as Close) ends the run at the next report.
class CloseDuringExtraction : public TerminalDisplay,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(CloseDuringExtraction, RemovesThePartialFileAndRestoresTheTerminal) {
    StartLongExtraction();
    if (HasFatalFailure()) {
        return;
    }
    term().Keys({GetParam()});

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 1);
    EXPECT_FALSE(fs::exists(work() / "BIG.DAT"));
    EXPECT_TRUE(fs::is_empty(work())); // nor under a temporary name
    // The line discipline is as the shell left it: canonical input with echo.
    std::string stty = SttyOutput();
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)icanon(\\s|$)"))) << stty;
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)echo(\\s|$)"))) << stty;
    // And the shell takes a command again, echoed as typed.
    term().Type("echo sane-$((40+2))");
    term().Keys({"Enter"});
    EXPECT_TRUE(term().WaitFor("echo sane-$((40+2))")) << Shown();
    EXPECT_TRUE(term().WaitFor("sane-42")) << Shown();
}

INSTANTIATE_TEST_SUITE_P(Keys, CloseDuringExtraction, ::testing::Values("Escape", "C-c"),
                         [](const auto& info) {
                             return std::string(info.param[0] == 'E' ? "Escape" : "CtrlC");
                         });

// The same over an existing file that the archive replaces without asking, and a SIGINT sent to
// the program: the old file keeps its name and bytes, and nothing else is left.
class StopDuringReplacement : public TerminalDisplay,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(StopDuringReplacement, KeepsTheOldFile) {
    WriteFile(work() / "BIG.DAT", "the old file");
    StartLongExtraction(0x02);
    if (HasFatalFailure()) {
        return;
    }
    if (std::string(GetParam()) == "SIGINT") {
        ASSERT_GT(term().ProgramPid(), 0);
        kill(term().ProgramPid(), SIGINT);
    } else {
        term().Keys({GetParam()});
    }
    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(ReadFile(work() / "BIG.DAT"), "the old file");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(work())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"BIG.DAT"});
}

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringReplacement, ::testing::Values("Escape", "C-c", "SIGINT"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name == "C-c" ? std::string("CtrlC") : name;
                         });

// SIGTERM and SIGHUP while a member is written end the run in order: the display gives the
// terminal back, says which signal ended the run, the exit code is 128 + the signal, and
// nothing of the member is left under any name.
class SignalDuringExtraction : public TerminalDisplay, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringExtraction, EndsTheRunWithNothingHalfWritten) {
    StartLongExtraction();
    if (HasFatalFailure()) {
        return;
    }
    int pid = term().ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, GetParam()), 0);

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 128 + GetParam());
    EXPECT_NE(term().LastScreen().find(std::string("stopped by SIG") + sigabbrev_np(GetParam())),
              std::string::npos)
        << Shown();
    for (const fs::directory_entry& entry : fs::directory_iterator(work())) {
        ADD_FAILURE() << "left in the folder: " << entry.path().filename();
    }
    std::string stty = SttyOutput();
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)icanon(\\s|$)"))) << stty;
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)echo(\\s|$)"))) << stty;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringExtraction, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST_F(TerminalDisplay, AutoStartWaitsItsTimeOnTheClock) {
    ImageSpec layout = BasicImage();
    layout.flags = 0x01; // SFX_AUTO_START
    auto started = std::chrono::steady_clock::now();
    Start(layout);
    std::optional<int> code = term().WaitForExit();
    auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(700));
    EXPECT_EQ(ReadFile(work() / "README.TXT"), "read me\r\n");
}

TEST_F(TerminalDisplay, CommandAfterExtractionIsAskedForAndNotStartedByDefault) {
    ImageSpec layout = BasicImage();
    layout.runCommand = "README.TXT /quiet";
    Start(layout);
    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
    term().Keys({"Enter"});

    ASSERT_TRUE(term().WaitFor("Start it?")) << Shown();
    std::string screen = term().LastScreen();
    EXPECT_NE(screen.find("README.TXT /quiet"), std::string::npos) << screen;
    EXPECT_TRUE(std::regex_search(screen, std::regex("<\\s+No\\s+>"))) << screen; // the focus
    term().Keys({"Enter"});

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 1);
    EXPECT_NE(term().LastScreen().find("not started (declined): README.TXT /quiet"),
              std::string::npos)
        << Shown();
}

// A fatal signal ends the program as it would have, but the terminal is restored first.
TEST_F(TerminalDisplay, FatalSignalRestoresTheTerminal) {
    Start(BasicImage());
    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
    int pid = term().ProgramPid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGTERM), 0);

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 128 + SIGTERM); // the shell's code for a process the signal ended
    std::string stty = SttyOutput();
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)icanon(\\s|$)"))) << stty;
    EXPECT_TRUE(std::regex_search(stty, std::regex("(^|\\s)echo(\\s|$)"))) << stty;
}

// Where the terminal reports the mouse, a click on a button presses it.
TEST_F(TerminalDisplay, MouseClickOnCloseEndsTheDialog) {
    Start(BasicImage());
    ASSERT_TRUE(term().WaitFor(CAPTION)) << Shown();
    ASSERT_TRUE(term().WaitFor("Close")) << Shown();
    std::vector<std::string> lines = Lines(term().LastScreen());
    int row = 0;
    while (row < static_cast<int>(lines.size()) &&
           lines[static_cast<size_t>(row)].find("Close") == std::string::npos) {
        ++row;
    }
    term().Click(row, ColumnOf(lines[static_cast<size_t>(row)], "Close") + 1);

    std::optional<int> code = term().WaitForExit();
    ASSERT_TRUE(code) << Shown();
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(fs::exists(work() / "README.TXT"));
}

} // namespace
