// The dialogs as a user meets them: the launcher runs an image with a script, and the transcript,
// the files on D: and the exit code show what happened.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a fresh fixture for each test, so changes to spec_ never reach another test.
// Within one test everything persists: a second Run sees the files and the machine directory the
// first one left, which is why several loops below delete OUT before running again.
class DialogsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // work_ is what the program sees as D:, so D:\OUT is work_/OUT on the host. The image and
        // the machine directory sit beside it, so what turns up in work_ comes from the program or
        // from the test itself.
        work_ = dir_ / "work";
        fs::create_directories(work_);
        spec_.caption = "Demo Setup";
        spec_.defaultDir = "D:\\OUT";
        spec_.members = {StoredMember("A.TXT", "alpha"), StoredMember("B.TXT", "bravo")};
    }

    // The image is rebuilt from spec_ on each call, so a test edits spec_ first and then calls
    // Run. The args go with the image, as on its own command line, while options such as
    // --allow-run steer the launcher.
    RunResult Run(const std::string& script, std::vector<std::string> args = {},
                  std::vector<std::string> options = {}) {
        WriteFile(dir_ / "image.exe", BuildImage(spec_));
        RunOptions run;
        run.image = dir_ / "image.exe";
        run.machineDir = dir_ / "machine";
        run.workDir = work_;
        run.script = script;
        run.args = std::move(args);
        run.options = std::move(options);
        return RunQuorvane(run);
    }

    // Keeps the order of the transcript, so the result is the history of one control's text and
    // its last element is what the control finally showed.
    std::vector<std::string> Texts(const RunResult& result, const std::string& id) const {
        std::vector<std::string> texts;
        for (const Event& event : result.Events("text")) {
            if (event["id"] == id) {
                texts.push_back(event["text"]);
            }
        }
        return texts;
    }

    TempDir dir_;
    fs::path work_;
    ImageSpec spec_;
};

TEST_F(DialogsEndToEnd, AWholeRun) {
    RunResult result = Run("key Enter");
    // Exit code 1 is not a failure here. It says extraction was begun, and a cancelled or failed
    // pass ends with 1 as well; closing the dialog before extracting gives 0.
    EXPECT_EQ(result.exitCode, 1) << result.stderrText;
    // ASSERT rather than EXPECT, because the next line indexes the first event and must not run on
    // an empty list.
    ASSERT_EQ(result.Events("dialog").size(), 1u);
    Event dialog = result.Events("dialog")[0];
    EXPECT_EQ(dialog["template"], "SfxDialog");
    EXPECT_EQ(dialog["caption"], "Demo Setup");
    EXPECT_EQ(dialog.items.at("100"), "D:\\OUT");
    // The literal is split after \x1e because a hex escape takes in every hex digit that follows:
    // joined up, the D would become part of the escape.
    EXPECT_EQ(dialog.items.at("103"), "解凍先ﾃﾞｨﾚｸﾄﾘ(\x1e"
                                      "D\x1fﾃ):");
    int width = std::stoi(dialog["width"]);
    // The screen is 640 wide, and the division drops a remainder: a width of 301 would give x =
    // 169.
    EXPECT_EQ(std::stoi(dialog["x"]), (640 - width) / 2) << "centred";
    // One pair per member: five bytes go from 0% to 100% with no step between. A larger member
    // reports intermediate values, which the cancelling test relies on.
    EXPECT_EQ(Texts(result, "102"),
              (std::vector<std::string>{"Extract0%", "Extract100%", "Extract0%", "Extract100%"}));
    ASSERT_EQ(result.Events("end").size(), 1u);
    EXPECT_EQ(result.Events("end")[0]["result"], "1");
    EXPECT_EQ(result.events.back()["event"], "exit");
    EXPECT_EQ(result.events.back()["code"], "1");
    EXPECT_EQ(ReadFile(work_ / "OUT" / "B.TXT"), "bravo");
}

TEST_F(DialogsEndToEnd, TheLabelComesFromTheConfigurationWhenItHasOne) {
    spec_.dirLabel = "&Target:";
    RunResult result = Run("close");
    ASSERT_EQ(result.Events("dialog").size(), 1u);
    EXPECT_EQ(result.Events("dialog")[0].items.at("103"), "&Target:");
}

TEST_F(DialogsEndToEnd, ClosingBeforeExtractingEndsWithZero) {
    RunResult result = Run("close");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.Events("end")[0]["result"], "0");
    EXPECT_EQ(result.events.back()["code"], "0");
    // The destination folder is not created until extraction starts, so closing early leaves
    // nothing behind.
    EXPECT_FALSE(fs::exists(work_ / "OUT"));
}

TEST_F(DialogsEndToEnd, AutoStartFromTheFlagOrTheCommandLineAndNotWithMinusNMinus) {
    struct Case {
        const char* name;
        uint8_t flags;
        std::vector<std::string> args;
        int exitCode;
    };
    // The last case sets both, and the command line wins over the flag. The expected exit code
    // also tells whether files must exist: 1 means A.TXT was extracted, 0 that it was not.
    const Case cases[] = {
        {"the flag", 0x01, {}, 1},
        {"-n", 0x00, {"x", "-n"}, 1},
        {"-n- against the flag", 0x01, {"x", "-n-"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, A.TXT from the case before would still be there and the last case, which
        // expects none, would fail.
        fs::remove_all(work_ / "OUT");
        spec_.flags = c.flags;
        // No action before the close: only the timer can start the extraction.
        RunResult result = Run("wait 2000\nclose", c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.stderrText;
        EXPECT_EQ(fs::exists(work_ / "OUT" / "A.TXT"), c.exitCode == 1);
    }
}

TEST_F(DialogsEndToEnd, ADestinationWithABlankIsRefusedOnceAndTheDialogWaits) {
    spec_.defaultDir = "D:\\MY DIR";
    for (uint8_t flags : {0x00, 0x01}) {
        SCOPED_TRACE(flags == 1 ? "auto-start" : "OK");
        spec_.flags = flags;
        // With the flag set no click is needed to reach the refusal. The wait after it leaves time
        // for a repeated attempt, so finding exactly one box shows the refused start is not tried
        // again.
        RunResult result = Run(flags == 1 ? "wait 3000\nclose" : "click 1\nwait 3000\nclose");
        EXPECT_EQ(result.exitCode, 0);
        ASSERT_EQ(result.Events("box").size(), 1u);
        Event box = result.Events("box")[0];
        // The five trailing blanks belong to the message and are compared too.
        EXPECT_EQ(box["text"], "Invalid Directory Name     ");
        EXPECT_EQ(box["owner"], "SfxDialog");
        EXPECT_EQ(box["style"], "48");
        EXPECT_EQ(box["caption"], "Demo Setup");
        EXPECT_NE(result.stderrText.find("Invalid Directory Name"), std::string::npos);
    }
}

TEST_F(DialogsEndToEnd, TypingIntoTheDestination) {
    // The typed text is 9 characters of path plus 70 letters, 79 in all. The box keeps the first
    // 65, so 9 + 56 remain and the last 14 letters are dropped.
    RunResult result = Run("type d:\\typed\\" + std::string(70, 'q') + "\nkey Enter");
    EXPECT_EQ(result.exitCode, 1);
    std::string shown = Texts(result, "100").back();
    EXPECT_EQ(shown, "D:\\TYPED\\" + std::string(56, 'Q')) << "upper case, 65 characters";

    // The new run starts again with D:\OUT in the box, and a single Delete empties it. The files
    // then land in work_ itself, not in OUT.
    result = Run("key Delete\nkey Enter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(ReadFile(work_ / "A.TXT"), "alpha")
        << "an empty box extracts into the current directory";
}

TEST_F(DialogsEndToEnd, CloseDuringALargeMember) {
    // The middle member is 307200 bytes, enough for the progress to pass through 10%. Waiting for
    // that text puts the click inside BIG.BIN, after A.TXT is complete and before C.TXT is begun.
    // The second script clicks once more and must end the same way.
    spec_.members = {StoredMember("A.TXT", "alpha"),
                     StoredMember("BIG.BIN", std::string(300 * 1024, 'z')),
                     StoredMember("C.TXT", "charlie")};
    for (const char* script : {"key Enter\nwait-for 102 Extract10%\nclick 2",
                               "key Enter\nwait-for 102 Extract10%\nclick 2\nclick 2"}) {
        SCOPED_TRACE(script);
        fs::remove_all(work_ / "OUT");
        RunResult result = Run(script);
        EXPECT_EQ(result.exitCode, 1) << result.stderrText;
        EXPECT_EQ(ReadFile(work_ / "OUT" / "A.TXT"), "alpha");
        // The member in progress leaves no partial file, while the one finished before it stays.
        EXPECT_FALSE(fs::exists(work_ / "OUT" / "BIG.BIN"));
        EXPECT_FALSE(fs::exists(work_ / "OUT" / "C.TXT"));
        // A cancelled pass writes no "end" event, yet the process still exits with 1.
        EXPECT_TRUE(result.Events("end").empty());
        EXPECT_EQ(result.events.back()["event"], "exit");
        EXPECT_EQ(result.events.back()["code"], "1");
    }
}

TEST_F(DialogsEndToEnd, BrowsingForTheDestination) {
    fs::create_directories(work_ / "Target" / "Inner");
    // The double click enters TARGET and the keys enter INNER from the list. The first "click 1"
    // accepts the folder and returns to the main dialog; the second starts the extraction.
    RunResult result = Run("click 104\ndblclick 1121 [TARGET]\nkey Down\nkey Down\nkey Enter\n"
                           "click 1\nclick 1");
    EXPECT_EQ(result.exitCode, 1) << result.stderrText;
    // The machine names folders by their DOS names, in upper case, as the edit box shows them.
    EXPECT_EQ(Texts(result, "1088"), (std::vector<std::string>{"D:\\TARGET", "D:\\TARGET\\INNER"}));
    EXPECT_EQ(Texts(result, "100").back(), "D:\\TARGET\\INNER");
    // The upper-case path resolves to the existing mixed-case host folders instead of creating new
    // ones beside them.
    EXPECT_EQ(ReadFile(work_ / "Target" / "Inner" / "A.TXT"), "alpha");
}

// A host folder whose name DOS could not hold is listed and entered by its alias.
TEST_F(DialogsEndToEnd, BrowsingIntoAnAliasedFolder) {
    // The blank makes the name impossible for DOS, so it appears as FOLDER~1: its first six
    // characters in upper case and a number.
    fs::create_directories(work_ / "Folder A");
    RunResult result = Run("click 104\ndblclick 1121 [FOLDER~1]\nclick 1\nclick 1");
    EXPECT_EQ(result.exitCode, 1) << result.stderrText;
    EXPECT_EQ(Texts(result, "1088"), (std::vector<std::string>{"D:\\FOLDER~1"}));
    EXPECT_EQ(Texts(result, "100").back(), "D:\\FOLDER~1");
    EXPECT_EQ(ReadFile(work_ / "Folder A" / "A.TXT"), "alpha");
    // The alias holds no blank, so this destination must not meet the refusal that D:\MY DIR gets.
    // Other boxes are allowed.
    for (const Event& box : result.Events("box")) {
        EXPECT_EQ(box["text"].find("Invalid"), std::string::npos) << box["text"];
    }
}

TEST_F(DialogsEndToEnd, TheCommandAfterExtractionStartsOnlyWithConsent) {
    fs::create_directories(work_ / "OUT");
    fs::path script = work_ / "OUT" / "go.sh";
    // Writes the argument count and the first argument into the folder it runs in, so "1:first"
    // shows that the trailing blank did not turn into a second argument.
    WriteFile(script, "#!/bin/sh\necho \"$#:$1\" > started\n");
    fs::permissions(script, fs::perms::owner_all);
    // The leading tab and blank are skipped, the first word becomes the file, and the blanks
    // between it and the parameters are dropped. GO.SH also has to find the host's lower-case
    // go.sh.
    spec_.runCommand = "\t GO.SH  first ";

    RunResult refused = Run("key Enter\nanswer yes\nanswer yes");
    // A command that was not allowed is still recorded, with started set to "false".
    ASSERT_EQ(refused.Events("run").size(), 1u);
    Event run = refused.Events("run")[0];
    EXPECT_EQ(run["file"], "GO.SH");
    EXPECT_EQ(run["params"], "first ") << "trailing blanks reach the program";
    EXPECT_EQ(run["dir"], "D:\\OUT");
    EXPECT_EQ(run["started"], "false");
    EXPECT_FALSE(fs::exists(work_ / "OUT" / "started"));

    RunResult allowed = Run("key Enter\nanswer yes\nanswer yes", {}, {"--allow-run"});
    ASSERT_EQ(allowed.Events("run").size(), 1u);
    EXPECT_EQ(allowed.Events("run")[0]["started"], "true");
    // The program may still be running when Run returns, so this polls for up to about five
    // seconds. Testing for content rather than existence matters because the shell creates the
    // file before echo fills it.
    for (int i = 0; i < 100 && ReadFile(work_ / "OUT" / "started").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(ReadFile(work_ / "OUT" / "started"), "1:first\n");

    spec_.runCommand = "GO.SH";
    spec_.members.push_back(StoredMember("BAD.TXT", "bad"));
    // The checksum no longer matches the stored bytes, so the pass fails on its last member, after
    // A.TXT and B.TXT.
    spec_.members.back().crc = 0x0BAD;
    // Only the extracted files go; go.sh stays, so a missing script cannot be the reason that no
    // run is recorded.
    fs::remove_all(work_ / "OUT" / "A.TXT");
    fs::remove_all(work_ / "OUT" / "B.TXT");
    RunResult failed = Run("key Enter", {}, {"--allow-run"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.Events("run").empty()) << "not after a failed pass";
}

// What became of the command is told with its reason: a file the archive did not put there, and
// a document whose opener found no program for it (its exit status and last line); a document
// it did open is "started", its opener's output kept in a log that the line names, off stderr.
TEST_F(DialogsEndToEnd, TheCommandAfterExtractionSaysWhyItDidNotStart) {
    fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    // In the first case the opener would succeed, so "false" can only come from the missing file.
    // In the second, the opener's exit status and its line on stderr must both appear in the
    // launcher's message.
    struct Case {
        const char* command;
        const char* opener; // the xdg-open on PATH: its script
        const char* started;
        const char* said;   // on stderr
        const char* logged; // in the log of the command's output; "": no log
    } cases[] = {
        {"MISSING.TXT", "exit 0", "false",
         "could not start MISSING.TXT in D:\\OUT: no such file (the archive did not put it there)",
         ""},
        {"A.TXT", "echo 'no method available for opening A.TXT' >&2; exit 3", "false",
         "could not start A.TXT in D:\\OUT: xdg-open ended with exit status 3 (no program on "
         "this machine opens it): no method available for opening A.TXT",
         ""},
        {"B.TXT", "echo opened \"$1\"; exit 0", "true",
         "started B.TXT in D:\\OUT (its output: ", "opened "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        WriteFile(bin / "xdg-open", std::string("#!/bin/sh\n") + c.opener + "\n");
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
        // The log lives under this directory, so clearing it keeps one case from reading another's
        // output.
        fs::remove_all(dir_ / "state");
        fs::remove_all(work_ / "OUT");
        spec_.runCommand = c.command;
        // The launcher is set up by hand here because Run offers no way to pass an environment.
        WriteFile(dir_ / "image.exe", BuildImage(spec_));
        RunOptions run;
        run.image = dir_ / "image.exe";
        run.machineDir = dir_ / "machine";
        run.workDir = work_;
        run.script = "key Enter";
        run.options = {"--allow-run"};
        run.env = {{"PATH", bin.string() + ":/usr/bin:/bin"},
                   {"XDG_STATE_HOME", (dir_ / "state").string()}};
        RunResult result = RunQuorvane(run);
        ASSERT_EQ(result.Events("run").size(), 1u) << result.stderrText;
        EXPECT_EQ(result.Events("run")[0]["started"], c.started);
        EXPECT_NE(result.stderrText.find(c.said), std::string::npos) << result.stderrText;
        // Only the launcher's own lines: the opener's output is not among them.
        std::istringstream lines(result.stderrText);
        for (std::string line; std::getline(lines, line);) {
            // rfind with position 0 can match only at the start, so this tests for a prefix.
            EXPECT_EQ(line.rfind("quorvane: ", 0), 0u) << line;
        }
        std::string log = ReadFile(dir_ / "state" / "quorvane" / "command.log");
        if (*c.logged != '\0') {
            EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
        }
    }
}

} // namespace
} // namespace testing_support
