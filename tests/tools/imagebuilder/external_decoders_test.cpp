// Archives written by quorvane-build, extracted by Debian's lhasa, 7-Zip and libarchive.
#include <gtest/gtest.h>

#include "helpers.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

// Each command runs in a directory of its own next to the archive, hence the "../" in its path.
struct Tool {
    const char* name;
    const char* command; // extracts archive.lzh into the current directory
};

const Tool TOOLS[] = {
    {"lhasa", "lha xq ../archive.lzh"},
    {"7zip", "7zz x -y ../archive.lzh >/dev/null"},
    {"libarchive", "bsdtar xf ../archive.lzh"},
};

// The names are already upper-case 8.3 names, so an extracted file has the same name as its source
// and can be looked up directly. The RepeatAt files place a repeat at distances of 8, 32 and 64
// KiB.
std::vector<Sample> Samples() {
    return {
        {"EMPTY.TXT", {}},
        {"ONE.TXT", {'Q'}},
        {"TEXT32K.TXT", TextLike(32768, 11)},
        {"TEXT70K.TXT", TextLike(70000, 12)},
        {"BIG.TXT", TextLike(3 << 20, 13)},
        {"PROGRAM.EXE", ProgramBytes(400000)},
        {"RANDOM.BIN", RandomBytes(100000, 14)},
        {"FAR8K.BIN", RepeatAt(8192, 15)},
        {"FAR32K.BIN", RepeatAt(32768, 16)},
        {"FAR64K.BIN", RepeatAt(65536, 17)},
        {"ZEROS.BIN", std::vector<uint8_t>(1 << 20, 0)},
    };
}

class ExternalDecoders : public ::testing::TestWithParam<const char*> {};

TEST_P(ExternalDecoders, EveryToolExtractsEveryFileByteForByte) {
    testing_support::TempDir dir;
    const fs::path in = dir / "in";
    fs::create_directories(in / "SUB" / "DEEP");
    const std::vector<Sample> samples = Samples();
    for (const Sample& s : samples) {
        WriteBytes(in / s.file, s.bytes);
    }
    WriteBytes(in / "SUB" / "DEEP" / "NOTE.TXT", TextLike(5000, 18));

    const CommandResult built = RunBuilder(
        {"-q", "--lzh-only", "--method", GetParam(), "-C", "in", "archive.lzh", "."}, dir.path());
    ASSERT_EQ(built.exitCode, 0) << built.output;

    const auto archive = ReadBytes(dir / "archive.lzh");
    size_t end = 0;
    const auto members = ParseMembers(archive, 0, &end);
    // ParseMembers sets end just past the terminating zero byte, so equality shows that nothing
    // follows it.
    EXPECT_EQ(end, archive.size());
    int compressed = 0;
    for (const auto& m : members) {
        // Each comparison adds 0 or 1; the header stores the method between hyphens, as in
        // "-lh5-".
        compressed += m.method == std::string("-") + GetParam() + "-";
    }
    // Text, program and zeros make up six members (five samples and NOTE.TXT), so at least one
    // more member must use the method too.
    EXPECT_GE(compressed, 7) << "the compressible samples use the chosen method";

    for (const Tool& tool : TOOLS) {
        SCOPED_TRACE(tool.name);
        const fs::path out = dir / tool.name;
        fs::create_directories(out);
        const CommandResult r = RunShell(tool.command, out);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        for (const Sample& s : samples) {
            // ReadBytes throws on a file that the tool did not extract, so a missing file fails
            // the test even when the expected content is empty.
            EXPECT_EQ(ReadBytes(out / s.file), s.bytes) << s.file;
        }
        EXPECT_EQ(ReadBytes(out / "SUB" / "DEEP" / "NOTE.TXT"), TextLike(5000, 18));
    }
}

// Builds the same input once as an image and once as a plain archive; everything from the stored
// offset to the end of the image must equal the plain file.
TEST_P(ExternalDecoders, TheArchiveInsideAnImageIsTheSame) {
    testing_support::TempDir dir;
    WriteBytes(dir / "a.txt", TextLike(40000, 19));
    ASSERT_EQ(RunBuilder({"-q", "--method", GetParam(), "image.exe", "a.txt"}, dir.path()).exitCode,
              0);
    ASSERT_EQ(
        RunBuilder({"-q", "--method", GetParam(), "--lzh-only", "plain.lzh", "a.txt"}, dir.path())
            .exitCode,
        0);
    const auto image = ReadBytes(dir / "image.exe");
    const auto plain = ReadBytes(dir / "plain.lzh");
    const uint32_t offset = Get32(image, 512);
    // Must hold before the next step, which builds an iterator from the offset.
    ASSERT_LT(offset, image.size());
    EXPECT_EQ(std::vector<uint8_t>(image.begin() + offset, image.end()), plain);
}

// The strings serve both as the --method argument and as the middle of the method id in the
// headers.
INSTANTIATE_TEST_SUITE_P(Methods, ExternalDecoders, ::testing::Values("lh0", "lh5", "lh6", "lh7"));

} // namespace
} // namespace build_tests
