// The directory browser from the Browse button: moving through directories and drives, the
// answer the hook takes, and the current directory put back afterwards.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/context.h"
#include "int21.h"
#include "support/sfx_fixture.h"
#include "ui/browser.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Scripts of clicks and keys drive the main dialog and the browser it opens, and the tests read
// the outcome from the recorded events, the edit box texts and the files on the drives.
// EditBoxAfter wraps the browsing steps between opening the browser with button 104 and closing
// the main dialog. The last test needs no script and calls the hook procedure directly.
class BrowserTest : public SfxTest {
  protected:
    void SetUp() override {
        SfxTest::SetUp();
        fs::create_directories(DriveD() / "ALPHA");
        fs::create_directories(DriveD() / "BETA" / "INNER");
        ImageSpec layout;
        layout.defaultDir = "D:\\START";
        layout.members = {{}};
        layout.members[0].name = "A.TXT";
        layout.members[0].data = "a";
        Prepare(layout);
    }

    // What the edit box showed last, after the browser (the dialog is closed by the script).
    std::string EditBoxAfter(const std::string& browsing) {
        // The script's final "close" is meant for the main dialog, so the browsing steps must have
        // ended the browser themselves. The result is 0 because nothing is extracted.
        EXPECT_EQ(RunDialog("click 104\n" + browsing + "\nclose"), 0);
        std::vector<std::string> texts = Texts(100);
        // No recorded text for control 100 means that the browser never wrote to the edit box,
        // which is how a cancelled choice shows.
        return texts.empty() ? "(unchanged)" : texts.back();
    }
};

TEST_F(BrowserTest, TheBrowserOpensWithTheProgramsTemplate) {
    EditBoxAfter("close");
    std::vector<std::string> dialogs = Events("dialog");
    // The main dialog comes first and the browser second. This has to be an ASSERT, since
    // dialogs[1] is read next.
    ASSERT_EQ(dialogs.size(), 2u);
    const std::string& browser = dialogs[1];
    EXPECT_EQ(Field(browser, "template"), "GetDirDialog");
    EXPECT_EQ(Field(browser, "caption"), "Browse       ");
    EXPECT_NE(browser.find(R"("-1":"&Directries:       ","1088":"D:\\")"), std::string::npos)
        << browser;
    EXPECT_NE(browser.find(R"("1091":"Dri&ves:       ")"), std::string::npos) << browser;
    EXPECT_EQ(browser.find(R"("1038")"), std::string::npos) << "no help without OFN_SHOWHELP";
    EXPECT_EQ(browser.find(R"("1152")"), std::string::npos) << "the file name box stays hidden";
    EXPECT_NE(browser.find(R"("focus":1121)"), std::string::npos) << browser;
    EXPECT_EQ(Field(Events("end")[0], "result"), "0");
}

struct BrowseCase {
    const char* name;
    const char* browsing;
    const char* chosen;
};

TEST_F(BrowserTest, ChoosingADirectory) {
    const BrowseCase cases[] = {
        {"OK at once gives the root as three characters", "click 1", "D:\\"},
        {"Enter on the list moves in, the OK button chooses",
         "key Down\nkey Down\nkey Enter\nclick 1", "D:\\BETA"},
        {"double clicks move in", "dblclick 1121 [BETA]\ndblclick 1121 [INNER]\nclick 1",
         "D:\\BETA\\INNER"},
        {"[..] goes up", "dblclick 1121 [BETA]\ndblclick 1121 [..]\ndblclick 1121 [ALPHA]\nclick 1",
         "D:\\ALPHA"},
        {"another drive", "key Tab\ndblclick 1137 c:\nclick 1", "C:\\"},
        {"Enter on the drive list changes the drive", "key Tab\nkey Home\nkey Enter\nclick 1",
         "C:\\"},
        {"Close leaves the edit box alone", "key Down\nkey Enter\nclose", "(unchanged)"},
        {"Escape too", "key Escape", "(unchanged)"},
    };
    // The cases share one machine, and each script counts on starting in the root of D:. The
    // checks after a run thus also guard the start of the next case.
    for (const BrowseCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EditBoxAfter(c.browsing), c.chosen);
        // The two DOS calls count drives differently. The current drive is counted from 0 for A:,
        // so 3 is D:. The directory call counts from 1 and takes 0 as the current drive, so its 3
        // is C:. It returns the path without drive or leading backslash, which makes the root an
        // empty string.
        EXPECT_EQ(Int21GetCurrentDrive(), 3) << "the current drive is D: again";
        char directory[64] = "poison";
        ASSERT_EQ(Int21GetCurrentDirectory(0, directory), 0);
        EXPECT_STREQ(directory, "") << "the current directory is the root again";
        ASSERT_EQ(Int21GetCurrentDirectory(3, directory), 0);
        EXPECT_STREQ(directory, "") << "C: keeps its current directory too";
    }
}

TEST_F(BrowserTest, TheChosenPathCanBeTypedOnAndIsUsed) {
    // The browser puts D:\BETA in the edit box, the typed \new is added in upper case, and Enter
    // starts the extraction, hence the result 1. SetUp made no NEW directory, so the run has to
    // create it.
    EXPECT_EQ(
        RunDialog("click 104\ndblclick 1121 [BETA]\nclick 1\nclick 100\ntype \\new\nkey Enter"), 1);
    EXPECT_EQ(Texts(100).back(), "D:\\BETA\\NEW");
    EXPECT_EQ(ReadFile(DriveD() / "BETA" / "NEW" / "A.TXT"), "a");
}

TEST_F(BrowserTest, TheHookLeavesOkOnTheListsToTheDialog) {
    // Straight calls: the browser's window is not needed to see what the hook does.
    ctx->outPath[0] = '\0';
    // FALSE leaves a message to the dialog's own handling. The path emptied beforehand must still
    // be empty, which shows that neither message was taken as an answer.
    EXPECT_EQ(GETDIRDLGHOOKPROC(0, WM_COMMAND, IDCANCEL, 0), FALSE);
    EXPECT_EQ(GETDIRDLGHOOKPROC(0, WM_INITDIALOG, 0, 0), FALSE);
    EXPECT_STREQ(ctx->outPath, "");
}

} // namespace
} // namespace testing_support
