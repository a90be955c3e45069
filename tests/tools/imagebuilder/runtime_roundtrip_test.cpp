// Images written by quorvane-build, extracted by our own runtime: every method, the sizes at the
// window's edges, nested directories, the notice and the check word.
#include <gtest/gtest.h>

#include "helpers.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

// The sizes 32768 and 32769 lie on both sides of a 32 KiB boundary. The repeat at 65536 bytes back
// is as far as an lh7 match can reach and too far for lh5 and lh6, so those must encode the same
// data without it.
std::vector<Sample> Samples() {
    return {
        {"EMPTY.TXT", {}},
        {"ONE.TXT", {'Q'}},
        {"HALF.TXT", TextLike(32768, 21)},
        {"HALFONE.TXT", TextLike(32769, 22)},
        {"TEXT70K.TXT", TextLike(70000, 23)},
        {"BIG.TXT", TextLike(1 << 20, 24)},
        {"PROGRAM.EXE", ProgramBytes(300000)},
        {"RANDOM.BIN", RandomBytes(50000, 25)},
        {"FAR64K.BIN", RepeatAt(65536, 26)},
        {"SUB/DEEP/NOTE.TXT", TextLike(5000, 27)},
    };
}

// The parameter is the method name handed to --method.
class RuntimeRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RuntimeRoundTrip, OurRuntimeExtractsEveryFileByteForByte) {
    testing_support::TempDir dir;
    const std::vector<Sample> samples = Samples();
    for (const Sample& s : samples) {
        // A sample name may contain directories, as SUB/DEEP/NOTE.TXT does, and these must exist
        // before the file is written.
        fs::create_directories((dir / "in" / s.file).parent_path());
        WriteBytes(dir / "in" / s.file, s.bytes);
    }
    const CommandResult built = RunBuilder({"-q", "--method", GetParam(), "--check-word",
                                            "--notice", "Go on?", "-C", "in", "image.exe", "."},
                                           dir.path());
    ASSERT_EQ(built.exitCode, 0) << built.output;

    fs::create_directories(dir / "out");
    testing_support::RunOptions run;
    run.image = dir / "image.exe";
    run.workDir = dir / "out";
    run.args = {"-n"};
    const testing_support::RunResult result = testing_support::RunQuorvane(run);
    // A different exit code ends the test here, before missing output files could bury the cause.
    ASSERT_EQ(result.exitCode, 1) << result.stderrText;
    const auto boxes = result.Events("box");
    // The count is asserted before boxes[0] is read, so an empty list never gets indexed.
    ASSERT_EQ(boxes.size(), 1u) << "only the notice question, no error";
    EXPECT_EQ(boxes[0]["text"], "Go on?");
    for (const Sample& s : samples) {
        EXPECT_EQ(ReadBytes(dir / "out" / s.file), s.bytes) << s.file;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, RuntimeRoundTrip, ::testing::Values("lh0", "lh5", "lh6", "lh7"));

} // namespace
} // namespace build_tests
