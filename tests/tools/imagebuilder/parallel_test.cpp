// Encoding on several threads writes exactly the bytes of a one-thread run: the same members in
// the same order, a large member's chunks joined in order.
#include <gtest/gtest.h>

#include "helpers.h"
#include "lzh_encoder.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

class Parallel : public ::testing::Test {
  protected:
    void SetUp() override {
        // Many small members of every kind, one that packing does not shrink, an empty one,
        // and one large enough for several chunks.
        const std::vector<uint8_t> program = ProgramBytes(100000); // read once: it is large
        for (int i = 0; i < 24; ++i) {
            const fs::path sub = dir_ / "tree" / ("DIR" + std::to_string(i % 4));
            fs::create_directories(sub);
            WriteBytes(sub / ("T" + std::to_string(i) + ".TXT"),
                       TextLike(500 + 1000 * static_cast<size_t>(i), static_cast<uint32_t>(i)));
            const auto from = program.begin() + 1000 * i;
            WriteBytes(sub / ("P" + std::to_string(i) + ".EXE"),
                       std::vector<uint8_t>(from, from + 2000 + 1500 * i));
        }
        WriteBytes(dir_ / "tree" / "NOISE.BIN", RandomBytes(70000, 3));
        WriteBytes(dir_ / "tree" / "EMPTY.TXT", {});
        WriteBytes(dir_ / "tree" / "LARGE.TXT", TextLike(qbuild::CHUNK_BYTES + 12345, 4));
    }

    std::vector<uint8_t> Build(const std::string& method, const std::string& jobs) {
        const CommandResult r = RunBuilder(
            {"-q", "--method", method, "-j", jobs, "--notice", "Go on?", "--check-word", "-C",
             "tree", "out.exe", "."},
            dir_.path(), {"TZ=UTC", "SOURCE_DATE_EPOCH=1718459131"}); // the notice's stamp
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return ReadBytes(dir_ / "out.exe");
    }

    testing_support::TempDir dir_;
};

TEST_F(Parallel, EveryThreadCountWritesTheBytesOfOneThread) {
    for (const char* method : {"lh0", "lh5", "lh6", "lh7"}) {
        SCOPED_TRACE(method);
        const std::vector<uint8_t> one = Build(method, "1");
        const auto members = ParseMembers(one, Get32(one, 512) + 2); // behind the check word
        ASSERT_EQ(members.size(), 1u + 4u + 48u + 3u);               // notice, folders, files
        for (const char* jobs : {"3", "16"}) {
            EXPECT_TRUE(Build(method, jobs) == one) << "-j " << jobs << " differs from -j 1";
        }
    }
}

} // namespace
} // namespace build_tests
