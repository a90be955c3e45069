// The notice member's stamp, SOURCE_DATE_EPOCH, and what the builder prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sys/stat.h>
#include <utime.h>

#include "helpers.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

// 2024-06-15 13:45:31 UTC; with TZ=UTC this is DOS 13:45:30 on 2024-06-15.
constexpr int64_t EPOCH = 1718459131;
// Hours start at bit 11 and minutes at bit 5; seconds are kept in units of two, so 31 seconds
// become 15, which reads back as 30.
constexpr uint16_t EPOCH_TIME = (13 << 11) | (45 << 5) | 15;
constexpr uint16_t EPOCH_DATE = ((2024 - 1980) << 9) | (6 << 5) | 15;

// Sets access and modification time alike. The assertion leaves only this helper, so after a
// failure the caller goes on with the failure recorded.
void SetMtime(const fs::path& path, int64_t seconds) {
    struct utimbuf t = {static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
    ASSERT_EQ(::utime(path.c_str(), &t), 0) << path;
}

// Both files sit in pkg: OLD.TXT has a fixed stamp before EPOCH, while NEW.TXT keeps the time of
// its creation unless a test sets another.
class StampsAndMessages : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir_ / "pkg");
        WriteBytes(dir_ / "pkg" / "NEW.TXT", TextLike(5000, 1));
        WriteBytes(dir_ / "pkg" / "OLD.TXT", TextLike(3000, 2));
        SetMtime(dir_ / "pkg" / "OLD.TXT", 1000000000); // 2001-09-09 01:46:40 UTC
    }

    // The arguments must name out.exe as the output, because that file is read back. UTC is added
    // to the caller's environment so that the DOS stamps do not depend on the machine's time zone.
    std::vector<uint8_t> Build(std::vector<std::string> args, std::vector<std::string> env) {
        env.push_back("TZ=UTC");
        const CommandResult r = RunBuilder(args, dir_.path(), env);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return ReadBytes(dir_ / "out.exe");
    }

    testing_support::TempDir dir_;
};

// Other LHA programs read every member of an image with a notice, the notice included (a DOS
// stamp of 0 reads to them as a damaged header).
TEST_F(StampsAndMessages, OtherToolsTestEveryMemberOfAnImageWithANotice) {
    const auto image = Build({"-q", "--notice", "Install?", "-C", "pkg", "out.exe", "."}, {});
    // Without --check-word the offset leads straight to the first member header.
    const uint32_t archiveAt = Get32(image, 512);
    // The archive part is copied into a file of its own, so the tools read a plain LZH archive
    // with no program in front.
    WriteBytes(dir_ / "archive.lzh", std::vector<uint8_t>(image.begin() + archiveAt, image.end()));
    const auto members = ParseMembers(image, archiveAt);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].name, "!");
    EXPECT_NE(members[0].dosDate, 0) << "the notice needs a real DOS date";

    // Both tools have to be installed; a missing one makes the shell return a nonzero code and
    // fails the test.
    for (const char* command : {"jlha t archive.lzh", "lhasa t archive.lzh"}) {
        SCOPED_TRACE(command);
        const CommandResult r = RunShell(std::string(command) + " 2>&1", dir_.path());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::string lower = r.output; // lhasa shows the names in lower case
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The tab behind each name makes the match end where the name ends.
        for (const char* name : {"!\t", "new.txt\t", "old.txt\t"}) {
            EXPECT_NE(lower.find(name), std::string::npos) << name << " in:\n" << r.output;
        }
        // The first letters are left off so that Error and error both match, and a misspelt form
        // of unknown is caught too. The search runs over the output in its original case.
        for (const char* fault : {"rror", "arning", "nknown", "nkonwn", "CRC"}) {
            EXPECT_EQ(r.output.find(fault), std::string::npos) << r.output;
        }
    }
}

TEST_F(StampsAndMessages, SourceDateEpochMakesBuildsReproducible) {
    const std::string epoch = "SOURCE_DATE_EPOCH=" + std::to_string(EPOCH);
    const std::vector<std::string> args = {"-q", "--notice", "Go?", "-C", "pkg", "out.exe", "."};
    // One day past the epoch now and seven days past it for the second build: both stamps must be
    // cut back to the same value, or the images would differ.
    SetMtime(dir_ / "pkg" / "NEW.TXT", EPOCH + 86400);
    const auto first = Build(args, {epoch});
    SetMtime(dir_ / "pkg" / "NEW.TXT", EPOCH + 7 * 86400);
    EXPECT_EQ(Build(args, {epoch}), first) << "a later touch changed the output";

    const auto members = ParseMembers(first, Get32(first, 512));
    ASSERT_EQ(members.size(), 3u);
    struct Expected {
        const char* name;
        uint16_t time;
        uint16_t date;
    };
    // In member order, the notice first. The stamp of OLD.TXT is 01:46:40, so its seconds field is
    // 40 / 2 = 20.
    const Expected expected[] = {
        {"!", EPOCH_TIME, EPOCH_DATE},       // the notice: the epoch itself
        {"NEW.TXT", EPOCH_TIME, EPOCH_DATE}, // newer than the epoch: cut back to it
        {"OLD.TXT", (1 << 11) | (46 << 5) | 20, ((2001 - 1980) << 9) | (9 << 5) | 9}, // kept
    };
    for (size_t i = 0; i < members.size(); ++i) {
        EXPECT_EQ(members[i].name, expected[i].name);
        EXPECT_EQ(members[i].dosTime, expected[i].time) << expected[i].name;
        EXPECT_EQ(members[i].dosDate, expected[i].date) << expected[i].name;
    }

    // Runs the builder directly because Build expects success. A value that is not a number must
    // give exit code 2 and a message naming the variable.
    const CommandResult bad = RunBuilder(args, dir_.path(), {"SOURCE_DATE_EPOCH=yesterday"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("SOURCE_DATE_EPOCH"), std::string::npos) << bad.output;
}

TEST_F(StampsAndMessages, SummaryCountsInTheSingularAndVerboseListsTheNotice) {
    WriteBytes(dir_ / "ONE.TXT", {'x'});
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> mentions;
    };
    // No case passes -q, since the summary is what is tested. The notice counts as a member but
    // its three bytes do not count as bytes in files, hence 2 members with 1 byte.
    const Case cases[] = {
        {{"out.exe", "ONE.TXT"}, {"wrote out.exe: 1 member, 1 byte in files, "}},
        {{"--notice", "Go?", "out.exe", "ONE.TXT"}, {"2 members, 1 byte in files, "}},
        {{"-v", "--notice", "Go?", "out.exe", "ONE.TXT"},
         {"  -lh0- !  3 -> 3\n", "  -lh0- ONE.TXT  1 -> 1\n", "2 members"}},
    };
    for (const Case& c : cases) {
        const CommandResult r = RunBuilder(c.args, dir_.path());
        EXPECT_EQ(r.exitCode, 0) << r.output;
        for (const std::string& m : c.mentions) {
            EXPECT_NE(r.output.find(m), std::string::npos) << m << " in:\n" << r.output;
        }
    }
}

// Progress lines rewrite themselves with carriage returns; into a file or a pipe they would
// only be noise, so there the verbose output is the member list alone.
TEST_F(StampsAndMessages, NoProgressLinesWhenTheOutputIsNotATerminal) {
    // 3 << 20 is 3145728, the size expected in the member list below.
    WriteBytes(dir_ / "pkg" / "LARGE.TXT", TextLike(3 << 20, 3));
    const CommandResult r = RunBuilder({"-v", "-C", "pkg", "out.exe", "."}, dir_.path());
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("LARGE.TXT  3145728 -> "), std::string::npos) << r.output;
    // One carriage return anywhere in the captured output would mean a progress line was printed.
    EXPECT_EQ(r.output.find('\r'), std::string::npos) << r.output;
}

} // namespace
} // namespace build_tests
