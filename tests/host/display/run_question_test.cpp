// The host's own words around the command after extraction and at the end of a run: the title
// of its boxes, the note on the command and the summary shown when no terminal is there.
#include <gtest/gtest.h>

#include "display/run_question.h"
#include "support/machine_fixture.h"

namespace testing_support {
namespace {

using host::DialogView;
using host::RunRequest;

// The title comes from the first dialog in the list, so Setup before Browse gives Setup. Trailing
// spaces and tabs are cut; a caption of blanks alone gives the same fallback as an empty list.
// Bytes pass through unconverted, so the title stays in the caption's own encoding.
TEST(HostBoxWords, TitleIsTheArchivesCaptionWithoutItsPadding) {
    auto dialog = [](const std::string& caption) {
        DialogView view;
        view.caption = caption;
        return view;
    };
    struct Case {
        std::vector<DialogView> shown;
        std::string title;
    } cases[] = {
        {{}, "quorvane"},
        {{dialog("Setup       ")}, "Setup"},
        {{dialog("Setup\t "), dialog("Browse       ")}, "Setup"}, // the main dialog's, lowest
        {{dialog("   ")}, "quorvane"},
        {{dialog("\x93\xfa\x96\x7b ")}, "\x93\xfa\x96\x7b"}, // Shift-JIS kept as it is
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::HostBoxCaption(c.shown), c.title);
    }
}

TEST_F(MachineTest, RunNoteNamesWhyACommandDidNotStart) {
    RunRequest request;
    request.file = "SETUP.EXE";
    request.params = "/q";
    request.dir = "D:\\APP";
    request.failure = "no such file (the archive did not put it there)";
    // The third argument is the answer to the consent question. With no answer the note gives the
    // failure; with false it names the refusal and leaves the failure out, although it is still
    // set.
    EXPECT_EQ(host::RunNote(request, false, std::nullopt),
              "could not start SETUP.EXE /q in D:\\APP: no such file (the archive did not put it "
              "there)");
    EXPECT_EQ(host::RunNote(request, false, false),
              "not started (declined): SETUP.EXE /q in D:\\APP");
    // The output note is appended as it stands, so it has to bring its own leading space.
    request.failure.clear();
    request.outputNote = " (its output: ~/.local/state/quorvane/command.log)";
    EXPECT_EQ(host::RunNote(request, true, true),
              "started SETUP.EXE /q in D:\\APP (its output: ~/.local/state/quorvane/command.log)");
}

// Causes, notes and written lines are joined in that order, with a newline between them and none
// at the end. An empty written list adds "wrote no files", also after causes or notes.
TEST(HostBoxWords, SummaryPutsCausesFirstAndSaysWhenNothingWasWritten) {
    struct Case {
        std::vector<std::string> causes, notes, written;
        std::string text;
    } cases[] = {
        {{}, {}, {"wrote 3 files under out"}, "wrote 3 files under out"},
        {{}, {}, {}, "wrote no files"},
        {{"Open Error; cause: cannot open D:\\A (a): no such file"},
         {"could not start A.TXT in D:\\: no such file"},
         {},
         "Open Error; cause: cannot open D:\\A (a): no such file\n"
         "could not start A.TXT in D:\\: no such file\nwrote no files"},
        {{},
         {"started GO.SH in D:\\"},
         {"wrote 1 file under a", "wrote 2 files under b"},
         "started GO.SH in D:\\\nwrote 1 file under a\nwrote 2 files under b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::RunSummary(c.causes, c.notes, c.written), c.text);
    }
}

} // namespace
} // namespace testing_support
