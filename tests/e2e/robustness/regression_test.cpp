// The regression images of tests/fixtures/regress, each a finding of the hardening work, run
// end to end: the boxes, the exit code, the files left and the image itself unchanged.
#include "robustness_fixture.h"

#include <gtest/gtest.h>

namespace robustness {
namespace {

struct RegressionCase {
    const char* fixture;
    int exitCode;
    std::vector<std::string> boxes;
    std::map<std::string, std::string> files;
};

class RegressionTest : public RobustnessTest {};

TEST_F(RegressionTest, FixturesEndAsTheyShould) {
    const RegressionCase cases[] = {
        {"readonly-partial.exe",
         1,
         {"'D:\\PROGRAM.EXE' Bad table"},
         {{"D:/OUT/GOOD.TXT", "good\n"}}},
        {"member-on-program.exe",
         1,
         {"'D:\\PROGRAM.EXE' Open Error    "},
         {{"D:/OUT/GOOD.TXT", "good\n"}}},
    };
    for (const RegressionCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        ClearDrives();
        const std::string image = Fixture(std::string("regress/") + c.fixture);
        ASSERT_FALSE(image.empty());
        RunResult run = Run(image);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), c.boxes) << run.stderrText;
        EXPECT_EQ(FilesOnTheDrives(), c.files);
        EXPECT_EQ(ReadFile(DriveD() / "PROGRAM.EXE"), image);
    }
}

} // namespace
} // namespace robustness
