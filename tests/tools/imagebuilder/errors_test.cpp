// What quorvane-build refuses, with its exit code and a message that names the cause.
#include <gtest/gtest.h>

#include "helpers.h"
#include "support/temp_dir.h"

namespace build_tests {
namespace {

namespace fs = std::filesystem;

// The cases share one directory, filled once here, and run in it one after another, so their
// arguments are relative paths. None may leave output behind, or the existence checks after the
// later cases would fail too.
TEST(BuilderErrors, Table) {
    testing_support::TempDir dir;
    fs::create_directories(dir / "clash");
    // Two files only where the host tells case apart; in the archive both become CLASH\REPORT.TXT.
    WriteBytes(dir / "clash" / "Report.txt", {'a'});
    WriteBytes(dir / "clash" / "report.TXT", {'b'});
    fs::create_directories(dir / "clash2");
    // The stem has nine characters, so cutting it to eight drops the digit and both files end up
    // as LONGNAME.TXT.
    WriteBytes(dir / "clash2" / "LongName1.txt", {'a'});
    WriteBytes(dir / "clash2" / "LongName2.txt", {'b'});
    WriteBytes(dir / "a.txt", {'a'});
    // The link is created although its target does not exist, which gives an input that is listed
    // but cannot be opened.
    fs::create_symlink("nowhere", dir / "dangling");
    // Each folder name has exactly eight characters, so none is cut and only the total length is
    // at fault: 1 + 8 * 9 = 73 characters for the folders and 82 with /file.txt, against a limit
    // of 67.
    std::string deep = "d";
    for (int i = 0; i < 8; ++i) {
        deep += "/dirname" + std::to_string(i);
    }
    fs::create_directories(dir / deep);
    WriteBytes(dir / deep / "file.txt", {'x'});

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> mentions;
    };
    // Exit code 1 goes with inputs that cannot be packed, 2 with a bad command line and 3 with an
    // output path that cannot be written. Several values sit just past their limit, such as 41 for
    // 40, 1024 for 1023 and 256 for a byte.
    const Case cases[] = {
        {"missing input", {"o.exe", "missing.txt"}, 1, {"missing.txt", "No such file"}},
        {"dangling link", {"o.exe", "dangling"}, 1, {"dangling"}},
        {"8.3 clash", {"o.exe", "clash"}, 1, {"Report.txt", "report.TXT", "CLASH\\REPORT.TXT"}},
        {"8.3 clash by cutting",
         {"o.exe", "clash2"},
         1,
         {"LongName1.txt", "LongName2.txt", "LONGNAME.TXT"}},
        {"name too long", {"o.exe", "d"}, 1, {"longer than the 67 bytes"}},
        {"no threads", {"-j", "0", "o.exe", "a.txt"}, 2, {"-j", "'0'", "1 to 1024"}},
        {"threads not a number", {"--jobs=four", "o.exe", "a.txt"}, 2, {"--jobs", "'four'"}},
        {"caption too long",
         {"--caption", std::string(41, 'c'), "o.exe", "a.txt"},
         2,
         {"--caption", "at most 40"}},
        {"caption of 21 kanji (42 bytes)",
         {"--caption",
          [] {
              // Each character is three bytes in UTF-8 but two in CP932, so 21 of them make 42
              // bytes. The caption limit of 40 therefore counts converted bytes, not characters
              // (21) or UTF-8 bytes (63).
              std::string s;
              for (int i = 0; i < 21; ++i)
                  s += "\xE8\xA1\xA8";
              return s;
          }(),
          "o.exe", "a.txt"},
         2,
         {"42 bytes"}},
        {"dir too long", {"--dir", std::string(66, 'd'), "o.exe", "a.txt"}, 2, {"--dir"}},
        {"run too long", {"--run", std::string(127, 'r'), "o.exe", "a.txt"}, 2, {"--run"}},
        {"caption outside CP932", {"--caption", "caf\xC3\xA9", "o.exe", "a.txt"}, 2, {"CP932"}},
        {"notice too long", {"--notice", std::string(1024, 'n'), "o.exe", "a.txt"}, 2, {"1023"}},
        {"unknown method", {"--method", "lh9", "o.exe", "a.txt"}, 2, {"lh9"}},
        {"attr-mode not a byte", {"--attr-mode", "256", "o.exe", "a.txt"}, 2, {"--attr-mode"}},
        {"unknown option", {"--frobnicate", "o.exe", "a.txt"}, 2, {"--frobnicate"}},
        {"no inputs", {"o.exe"}, 2, {"no input"}},
        {"check word in a plain archive",
         {"--lzh-only", "--check-word", "o.lzh", "a.txt"},
         2,
         {"--check-word"}},
        {"the first image option is named",
         {"--dir", "X", "--caption", "c", "--lzh-only", "o.lzh", "a.txt"},
         2,
         {"--dir configures an image"}},
        {"a flag given a value",
         {"--auto-start=yes", "o.exe", "a.txt"},
         2,
         {"--auto-start takes no value"}},
        {"a value missing", {"o.exe", "a.txt", "--caption"}, 2, {"--caption needs a value"}},
        {"output directory missing", {"nodir/o.exe", "a.txt"}, 3, {"nodir/o.exe"}},
        {"output is a directory", {"clash", "a.txt"}, 3, {"clash"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandResult r = RunBuilder(c.args, dir.path());
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        // Every listed text must occur somewhere in the combined output; order and the wording
        // between them are free.
        for (const std::string& m : c.mentions) {
            EXPECT_NE(r.output.find(m), std::string::npos)
                << "missing '" << m << "' in: " << r.output;
        }
        EXPECT_FALSE(fs::exists(dir / "o.exe"));
        EXPECT_FALSE(fs::exists(dir / "o.lzh"));
    }
    // A failed write leaves no half-written temporary behind.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        // A leading dot is what marks a temporary here. The iterator skips "." and ".." and does
        // not descend into subfolders.
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
    }
}

// The second run finds the first run's out.exe inside its own input folder; packing it would
// change the bytes and add a member.
TEST(BuilderErrors, OutputIsNotTakenAsItsOwnInput) {
    testing_support::TempDir dir;
    WriteBytes(dir / "a.txt", TextLike(1000, 1));
    ASSERT_EQ(RunBuilder({"-q", "out.exe", "."}, dir.path()).exitCode, 0);
    const auto first = ReadBytes(dir / "out.exe");
    ASSERT_EQ(RunBuilder({"-q", "out.exe", "."}, dir.path()).exitCode, 0);
    const auto second = ReadBytes(dir / "out.exe");
    EXPECT_EQ(first, second);
    size_t end = 0;
    // The 32-bit value at offset 512 gives the place of the first member. No check word was
    // requested, so nothing has to be skipped before it.
    const auto members = ParseMembers(second, Get32(second, 512), &end);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].name, "A.TXT");
}

TEST(BuilderUsage, HelpAndVersion) {
    testing_support::TempDir dir;
    const CommandResult help = RunBuilder({"--help"}, dir.path());
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--caption", "--label", "--dir", "--run", "--auto-start",
                               "--overwrite-all", "--check-word", "--attr-mode", "--notice",
                               "--notice-file", "--method", "--lzh-only", "-o", "-q", "-v"}) {
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    }
    const CommandResult version = RunBuilder({"--version"}, dir.path());
    EXPECT_EQ(version.exitCode, 0);
    // Searching backwards from position 0 can match only at the very start, so the result is 0 for
    // the right prefix and npos otherwise. The version text after it is left open.
    EXPECT_EQ(version.output.rfind("quorvane-build ", 0), 0u) << version.output;
}

} // namespace
} // namespace build_tests
