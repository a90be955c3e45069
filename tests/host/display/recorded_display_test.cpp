// The transcript beside a display tells each of the program's message boxes as one `box` event
// when it ends (its answer null, after the host's note, when the display could not show it),
// never as a dialog, and leaves the host's own question out.
#include <gtest/gtest.h>

#include <sstream>

#include "display/recorded_display.h"
#include "support/machine_fixture.h"
#include "support/recording_display.h"
#include "support/temp_dir.h"

namespace testing_support {
namespace {

class RecordedDisplayTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        auto transcript = std::make_unique<host::Transcript>();
        std::string error;
        ASSERT_TRUE(transcript->Open((dir_ / "transcript.jsonl").string(), &error)) << error;
        auto inner = std::make_unique<RecordingDisplay>();
        inner_ = inner.get();
        host::InstallDisplay(host::WithTranscript(std::move(inner), std::move(transcript)));
    }

    std::vector<std::string> Lines() const {
        std::istringstream text(ReadFile(dir_ / "transcript.jsonl"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    TempDir dir_;
    RecordingDisplay* inner_ = nullptr;
};

TEST_F(RecordedDisplayTest, BoxesAreOneEventEachWithTheirAnswer) {
    inner_->answers = {IDNO, 0};
    EXPECT_EQ(MessageBox(0, "Go on?", "Cap", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageBox(0, "Lost", "Cap", MB_OK | MB_ICONHAND), 0) << "the display refused it";
    inner_->boxInputs = {Text("y")};
    EXPECT_EQ(host::AskHostQuestion("quorvane", "Start it?"), IDYES);
    EXPECT_EQ(
        Lines(),
        (std::vector<std::string>{
            R"({"event":"box","owner":null,"style":36,"caption":"Cap","text":"Go on?","answer":"no"})",
            R"({"event":"note","kind":"window","text":"cannot show the message box 'Cap': no window for it; it said: Lost"})",
            R"({"event":"box","owner":null,"style":16,"caption":"Cap","text":"Lost","answer":null})",
        }));
}

} // namespace
} // namespace testing_support
