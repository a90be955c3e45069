// The command line as people type it: options in any order and bundled, words after IMAGE that
// look like ours, programs that are no image, one folder per image, the exported archive read
// back by other LZH tools, --files-from, and reports that are never lost.
#include "support/image_writer.h"
#include "support/run_quorvane.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utime.h>
#include <vector>

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t Lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The launcher with exactly these words, no display server, standard input empty.
RunResult Quorvane(std::vector<std::string> words) {
    RunOptions options;
    options.commandLine = std::move(words);
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    return RunQuorvane(options);
}

// A shell command line with the launcher as $Q, run in dir.
int Shell(const fs::path& dir, const std::string& command) {
    const std::string line = "cd '" + dir.string() + "' && Q='" + QUORVANE_BIN + "' && " + command;
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An image of one gigabyte of zeros (tests/fixtures/zeros_1g.lzh): long enough to act on a run
// while it decodes.
void WriteBigImage(const fs::path& path) {
    ImageSpec big;
    big.members =
        ReadArchiveMembers(ReadFile(fs::path(QUORVANE_SOURCE_DIR) / "tests/fixtures/zeros_1g.lzh"));
    ASSERT_FALSE(big.members.empty()) << "the fixture is missing";
    WriteFile(path, BuildImage(big));
}

class CommandLineE2E : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path image = dir / "setup.exe";
    fs::path out = dir / "out";

    void SetUp() override {
        ImageSpec layout;
        layout.members.push_back(StoredMember("!", "Agree?"));
        layout.members.push_back(StoredMember("A.TXT", "from the archive"));
        layout.members.push_back(StoredMember("SUB\\B.TXT", "b"));
        WriteFile(image, BuildImage(layout));
    }
};

// Orders, bundles and the forms of a value: each row extracts, lists or fails as it says.
TEST_F(CommandLineE2E, OptionsInAnyOrderBundledAndWithValues) {
    const std::string img = image.string();
    const std::string o = out.string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* file; // below out/, must exist afterwards; null: none checked
        const char* said; // in stdout or stderr
    } cases[] = {
        {{"-o", o, "-x", img}, 0, "setup/A.TXT", "setup"},
        {{"-xq", "--output=" + o, img}, 0, "setup/A.TXT", nullptr},
        {{"-xo" + o, img}, 0, "setup/SUB/B.TXT", nullptr},
        {{"-xo=" + o, "--here", img}, 0, "A.TXT", nullptr},
        {{"--here", "-x", "-o", o, "--", img}, 0, "SUB/B.TXT", nullptr},
        {{"--json", "-l", img}, 0, nullptr, "\"image\":"},
        {{"-lv", "--code-page", "CP437", img}, 0, nullptr, "A.TXT"},
        {{"-q", "-t", img}, 0, nullptr, nullptr},
        {{"-h"}, 0, nullptr, "usage: quorvane"},
        {{"-V"}, 0, nullptr, "quorvane "},
        {{"-l", "-o", o, img}, 2, nullptr, "'-o' is not for -l; it goes with -x"},
        {{"--json", img}, 2, nullptr, "'--json' goes with -l, -t, -x"},
        {{"--ui", "tty", "-x", img}, 2, nullptr, "it goes with a run"},
        {{"-l", "-x", img}, 2, nullptr, "two modes"},
        {{"-l", "--json=yes", img}, 2, nullptr, "takes no value"},
        {{"-l", "-k", img}, 2, nullptr, "unknown option '-k'"},
        {{"-x", "--output"}, 2, nullptr, "needs DIR"},
        {{"-x", "--env", "MY VAR=1", img}, 2, nullptr, "MY VAR=1"},
        {{"--env", "MY VAR=1", img}, 2, nullptr, "MY VAR=1"},
        {{"--here", "-x", "-o", o, img, img}, 2, nullptr, "--here"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) {
            shown += arg + " ";
        }
        SCOPED_TRACE(shown);
        fs::remove_all(out);
        RunResult run = Quorvane(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        if (c.file != nullptr) {
            EXPECT_TRUE(fs::exists(out / c.file)) << run.stdoutText << run.stderrText;
        }
        if (c.said != nullptr) {
            EXPECT_TRUE(Contains(run.stdoutText + run.stderrText, c.said))
                << run.stdoutText << run.stderrText;
        }
        if (c.exitCode == 2) {
            EXPECT_EQ(Lines(run.stderrText), 1u) << "one line: " << run.stderrText;
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// Every option placed after IMAGE: a mode flag is refused before anything runs, any other of
// ours is warned about and goes to the program. Either way a newer file of the user's in the
// folder stays: the run that goes on has nobody to ask and answers No.
TEST_F(CommandLineE2E, OptionsAfterImageAreWarnedOrRefused) {
    const fs::path work = dir / "work";
    struct Case {
        const char* word;
        bool refused;
    } cases[] = {
        {"-l", true},
        {"--list", true},
        {"-t", true},
        {"--test", true},
        {"-x", true},
        {"--extract", true},
        {"-p", true},
        {"--print", true},
        {"-lv", true},
        {"-qx", true},
        {"--export-lzh=a", true},
        {"-o", false},
        {"--output=x", false},
        {"--json", false},
        {"-q", false},
        {"--verbose", false},
        {"--jobs=2", false},
        {"--keep-going", false},
        {"--here", false},
        {"--overwrite=all", false},
        {"--include=*", false},
        {"--ui=tty", false},
        {"--scale=2", false},
        {"-C", false},
        {"--env=A=1", false},
        {"--memory=64", false},
        {"--allow-run", false},
        {"--code-page=CP437", false},
        {"--help", false},
        {"-V", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        fs::remove_all(work);
        fs::create_directories(work);
        WriteFile(work / "A.TXT", "mine, newer");
        const time_t future = std::time(nullptr) + 86400;
        utimbuf times{future, future};
        ASSERT_EQ(utime((work / "A.TXT").c_str(), &times), 0);
        RunResult run = Quorvane(
            {"--machine", (dir / "c").string(), "-C", work.string(), image.string(), c.word});
        EXPECT_EQ(ReadFile(work / "A.TXT"), "mine, newer") << run.stderrText;
        if (c.refused) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(Contains(run.stderrText, "put it first")) << run.stderrText;
            EXPECT_EQ(Lines(run.stderrText), 1u) << run.stderrText;
            EXPECT_FALSE(fs::exists(work / "SUB")) << "the program ran";
        } else {
            EXPECT_TRUE(Contains(run.stderrText,
                                 std::string("warning: '") + c.word + "' comes after IMAGE"))
                << run.stderrText;
            EXPECT_TRUE(Contains(run.stderrText, "no terminal and no display server"))
                << run.stderrText;
            EXPECT_EQ(ReadFile(work / "SUB" / "B.TXT"), "b") << "the run goes on";
        }
    }
    // The program never takes its first word as the destination: said, and nothing lands there.
    fs::remove_all(work);
    fs::create_directories(work);
    RunResult first = Quorvane(
        {"--machine", (dir / "c").string(), "-C", work.string(), image.string(), "D:\\OUT"});
    EXPECT_TRUE(Contains(first.stderrText, "never takes its first word as the destination"))
        << first.stderrText;
    EXPECT_EQ(ReadFile(work / "A.TXT"), "from the archive");
    EXPECT_FALSE(fs::exists(work / "OUT"));
}

// Programs that are no image of this kind, in every mode: refused before the program starts.
TEST_F(CommandLineE2E, PlainProgramsAreNoImageInEveryMode) {
    std::string pe(2048, '\0');
    pe.replace(0, 2, "MZ");
    pe[0x18] = 0x40;                    // a new-format program...
    pe[0x3C] = static_cast<char>(0x80); // ...whose own header is at 0x80
    pe.replace(0x80, 4, std::string("PE\0\0", 4));
    pe.replace(512 + 152, 8, ".rsrc\0\0\0"); // a section table where the block would be
    std::string ne = pe;
    ne.replace(0x80, 4, std::string("NE\0\0", 4));
    std::string dos(4096, static_cast<char>(0x90)); // code with no NUL where the block would be
    dos.replace(0, 2, "MZ");
    dos[0x18] = 0x1C;
    std::string noArchive = BuildImage({});
    noArchive.replace(512, 4, std::string(4, '\0')); // archive offset 0: inside the program
    const std::pair<const char*, std::string> programs[] = {
        {"pe.exe", pe}, {"ne.exe", ne}, {"dos.exe", dos}, {"zeros.exe", noArchive}};
    const std::vector<std::vector<std::string>> modes = {{},
                                                         {"-l"},
                                                         {"-t"},
                                                         {"-x", "-o", out.string()},
                                                         {"-p"},
                                                         {"--export-lzh", (dir / "x.lzh").string()},
                                                         {"--json", "-l"}};
    for (const auto& [name, bytes] : programs) {
        WriteFile(dir / name, bytes);
        for (const std::vector<std::string>& mode : modes) {
            std::vector<std::string> words = {"--machine", (dir / "c").string()};
            if (mode.empty()) {
                words.insert(words.end(), {"-C", (dir / "work").string()});
            } else {
                words = mode;
            }
            words.push_back((dir / name).string());
            SCOPED_TRACE(std::string(name) + " " + (mode.empty() ? "run" : mode.front()));
            RunResult run = Quorvane(words);
            EXPECT_EQ(run.exitCode, 2) << run.stderrText;
            EXPECT_TRUE(Contains(run.stderrText, "not a self-extracting image of this kind"))
                << run.stderrText;
            EXPECT_EQ(Lines(run.stderrText), 1u) << run.stderrText;
            EXPECT_TRUE(run.events.empty());
            EXPECT_FALSE(fs::exists(out));
            EXPECT_FALSE(fs::exists(dir / "x.lzh"));
        }
    }
}

// One folder per image, whatever the number of images and their names: same names get -2, a
// name that is no folder name is mapped, and an image that extracts nothing leaves none.
TEST_F(CommandLineE2E, EveryImageGetsAFolderOfItsOwn) {
    auto imageWith = [&](const fs::path& path, const std::string& data) {
        fs::create_directories(path.parent_path());
        ImageSpec layout;
        layout.members.push_back(StoredMember("A.TXT", data));
        WriteFile(path, BuildImage(layout));
    };
    imageWith(dir / "a" / "setup.exe", "first");
    imageWith(dir / "b" / "SETUP.EXE", "second");
    imageWith(dir / "c" / "...exe", "dots");
    WriteFile(dir / "empty.exe", BuildImage({}));
    const fs::path inside = out / "in";
    RunResult run =
        Quorvane({"-x", "--json", "--jobs", "2", "-o", inside.string(),
                  (dir / "a" / "setup.exe").string(), (dir / "b" / "SETUP.EXE").string(),
                  (dir / "c" / "...exe").string(), (dir / "empty.exe").string()});
    EXPECT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(ReadFile(inside / "setup" / "A.TXT"), "first");
    EXPECT_EQ(ReadFile(inside / "SETUP-2" / "A.TXT"), "second");
    EXPECT_EQ(ReadFile(inside / "image" / "A.TXT"), "dots");
    EXPECT_FALSE(fs::exists(inside / "empty"));
    EXPECT_FALSE(fs::exists(out / "A.TXT")) << "escaped the output folder";
    EXPECT_TRUE(Contains(run.stderrText, "another image is also called SETUP")) << run.stderrText;
    EXPECT_TRUE(Contains(run.stderrText, "gives no usable folder name")) << run.stderrText;
    EXPECT_TRUE(Contains(run.stdoutText, "\"output\":\"" + (inside / "SETUP-2").string() + "\""))
        << run.stdoutText;
    EXPECT_EQ(Lines(run.stdoutText), 4u) << run.stdoutText;

    // One image follows the same rule; --here is the way into the folder itself.
    fs::remove_all(out);
    EXPECT_EQ(Quorvane({"-x", "-o", out.string(), image.string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(out / "setup" / "A.TXT"), "from the archive");
    EXPECT_EQ(Quorvane({"-x", "--here", "-o", out.string(), image.string()}).exitCode, 0);
    EXPECT_EQ(ReadFile(out / "A.TXT"), "from the archive");
}

// The exported archive is a plain .lzh: other LZH tools list and test it, with every member.
TEST_F(CommandLineE2E, ExportedArchiveIsReadByOtherTools) {
    ImageSpec layout;
    layout.flags = 0x04; // a check word before the first member: not part of the .lzh
    layout.members.push_back(StoredMember("README.TXT", "read me\n"));
    for (const MemberSpec& member : FixtureMembers("lh5.lzh")) {
        layout.members.push_back(member);
    }
    WriteFile(image, BuildImage(layout));
    const fs::path lzh = dir / "setup.lzh";
    RunResult run = Quorvane({"--export-lzh", lzh.string(), image.string()});
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    const std::string bytes = ReadFile(lzh);
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(bytes.substr(2, 3), "-lh");
    EXPECT_EQ(bytes.back(), '\0') << "the end mark";

    const fs::path listed = dir / "listed";
    struct Tool {
        const char* test;
        const char* list;
    } tools[] = {
        {"lhasa t setup.lzh", "lhasa l setup.lzh"},
        {"7zz t setup.lzh", "7zz l setup.lzh"},
        {"bsdtar -tf setup.lzh >/dev/null", "bsdtar -tf setup.lzh"},
    };
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.test);
        EXPECT_EQ(Shell(dir.path(), std::string(tool.test) + " >/dev/null 2>&1"), 0);
        EXPECT_EQ(Shell(dir.path(), std::string(tool.list) + " >'" + listed.string() + "' 2>&1"),
                  0);
        const std::string listing = ReadFile(listed);
        for (const MemberSpec& member : layout.members) {
            std::string name = member.name.substr(member.name.rfind('\\') + 1);
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
            EXPECT_TRUE(Contains(listing, name) || Contains(listing, lower)) << name << listing;
        }
    }

    // A damaged header: nothing exported.
    std::string damaged = ReadFile(image);
    const size_t method = damaged.find("-lh0-");
    ASSERT_NE(method, std::string::npos);
    damaged[method - 1] ^= 0x55; // the first header's sum
    WriteFile(dir / "damaged.exe", damaged);
    fs::remove(lzh);
    RunResult refused = Quorvane({"--export-lzh", lzh.string(), (dir / "damaged.exe").string()});
    EXPECT_EQ(refused.exitCode, 3) << refused.stderrText;
    EXPECT_FALSE(fs::exists(lzh));
}

// Image names from a file or standard input, one a line or NUL-separated; a report that cannot
// be written is exit code 2.
TEST_F(CommandLineE2E, FilesFromAndAReportThatCannotBeWritten) {
    WriteFile(dir / "two.exe", ReadFile(image));
    WriteFile(dir / "lines", "setup.exe\ntwo.exe\n");
    WriteFile(dir / "nul", std::string("setup.exe\0two.exe\0", 18));
    const struct {
        const char* command;
        size_t images;
    } cases[] = {
        {"$Q -l --json --files-from lines >report", 2},
        {"$Q -l --json --files-from nul --null >report", 2},
        {"$Q -l --json --files-from - <lines >report", 2},
        {"$Q -l --json setup.exe --files-from - <nul --null >report", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        fs::remove(dir / "report");
        EXPECT_EQ(Shell(dir.path(), c.command), 0);
        const std::string report = ReadFile(dir / "report");
        EXPECT_EQ(Lines(report), c.images) << report;
        EXPECT_TRUE(Contains(report, "\"image\":\"two.exe\"")) << report;
    }
    EXPECT_EQ(Shell(dir.path(), "$Q -l setup.exe >/dev/full 2>err"), 2);
    EXPECT_TRUE(Contains(ReadFile(dir / "err"), "cannot write the report"))
        << ReadFile(dir / "err");
    EXPECT_EQ(Shell(dir.path(), "$Q -l setup.exe two.exe --jobs 2 >/dev/full 2>err"), 2);
}

// With --jobs, an image whose process is killed still gets its JSON object, with the error.
TEST_F(CommandLineE2E, JobsReportAnImageWhoseProcessDied) {
    WriteBigImage(dir / "big.exe");
    RunOptions options;
    options.commandLine = {"-t",          "--json", "--jobs", "2", (dir / "big.exe").string(),
                           image.string()};
    bool killed = false;
    options.whileRunning = [&](pid_t launcher) {
        // The child that tests big.exe: a process of ours whose command line names it.
        for (int tries = 0; tries < 200 && !killed; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
                const std::string pid = entry.path().filename().string();
                if (pid.find_first_not_of("0123456789") != std::string::npos ||
                    pid == std::to_string(launcher)) {
                    continue;
                }
                const std::string command = ReadFile(entry.path() / "cmdline");
                if (Contains(command, (dir / "big.exe").string()) && Contains(command, "--test")) {
                    killed = kill(std::stoi(pid), SIGKILL) == 0;
                }
            }
        }
    };
    RunResult run = RunQuorvane(options);
    ASSERT_TRUE(killed);
    EXPECT_EQ(run.exitCode, 3) << run.stderrText;
    EXPECT_EQ(Lines(run.stdoutText), 2u) << run.stdoutText;
    const std::string first = run.stdoutText.substr(0, run.stdoutText.find('\n'));
    EXPECT_TRUE(Contains(first, "\"image\":\"" + (dir / "big.exe").string() + "\"")) << first;
    EXPECT_TRUE(Contains(first, "ended by signal 9")) << first;
    EXPECT_TRUE(Contains(first, "\"exit_code\":3")) << first;
    EXPECT_TRUE(Contains(run.stdoutText.substr(first.size()), "\"exit_code\":0")) << run.stdoutText;
}

// Starts that fail for lack of descriptors are tried again once other images have ended.
TEST_F(CommandLineE2E, JobsRetryStartsThatLackedDescriptors) {
    std::string names;
    for (int i = 0; i < 8; ++i) {
        WriteFile(dir / ("copy" + std::to_string(i) + ".exe"), ReadFile(image));
        names += " copy" + std::to_string(i) + ".exe";
    }
    // Sixteen descriptors leave room for the pipes of fewer than eight children at a time: the
    // later starts must wait and be tried again. Descriptors the test runner leaves open are closed
    // first, so that they do not take the room.
    EXPECT_EQ(
        Shell(dir.path(), "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n 16 && $Q -l --json "
                          "--jobs 8" +
                              names + " >report"),
        0);
    const std::string report = ReadFile(dir / "report");
    EXPECT_EQ(Lines(report), 8u) << report;
    EXPECT_FALSE(Contains(report, "cannot start")) << report;
}

// A run stopped by a signal still says, for the image it was on, that it was stopped.
TEST_F(CommandLineE2E, AStopSignalStillReportsTheImage) {
    WriteBigImage(dir / "big.exe");
    RunOptions options;
    options.commandLine = {"-t", "--json", (dir / "big.exe").string()};
    options.whileRunning = [](pid_t pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(pid, SIGINT);
    };
    RunResult run = RunQuorvane(options);
    EXPECT_EQ(run.exitCode, 128 + SIGINT) << run.stderrText;
    EXPECT_EQ(Lines(run.stdoutText), 1u) << run.stdoutText;
    EXPECT_TRUE(Contains(run.stdoutText, "\"error\":\"stopped by SIGINT\"")) << run.stdoutText;
}

// --help fits 80 columns, and every option it names is in the man page and in both shell
// completions; the bash completion offers a mode only the options that mode takes.
TEST(CommandLineDocs, HelpManPageAndCompletionsAgree) {
    RunResult help = Quorvane({"--help"});
    ASSERT_EQ(help.exitCode, 0);
    std::set<std::string> options;
    std::string line;
    for (size_t at = 0; at < help.stdoutText.size(); at = help.stdoutText.find('\n', at) + 1) {
        line = help.stdoutText.substr(at, help.stdoutText.find('\n', at) - at);
        EXPECT_LE(line.size(), 80u) << line;
        std::smatch match;
        if (std::regex_search(line, match, std::regex("^  (-[a-zA-Z], )?(--[a-z-]+)"))) {
            options.insert(match[2]);
        }
    }
    EXPECT_GE(options.size(), 30u) << help.stdoutText;
    const fs::path source = QUORVANE_SOURCE_DIR;
    const std::string man = ReadFile(source / "docs/man/quorvane.1.scd");
    const std::string bash = ReadFile(source / "packaging/completions/quorvane.bash");
    const std::string zsh = ReadFile(source / "packaging/completions/_quorvane");
    for (const std::string& option : options) {
        EXPECT_TRUE(Contains(man, "*" + option + "*")) << "man page: " << option;
        EXPECT_TRUE(Contains(bash, option)) << "bash: " << option;
        EXPECT_TRUE(Contains(zsh, option)) << "zsh: " << option;
    }
    TempDir dir;
    WriteFile(dir / "lists.sh", "source '" +
                                    (source / "packaging/completions/quorvane.bash").string() +
                                    "'\necho \" $_quorvane_list_opts \" >list\n"
                                    "echo \" $_quorvane_extract_opts \" >extract\n");
    ASSERT_EQ(Shell(dir.path(), "bash lists.sh"), 0);
    auto words = [](std::string text) {
        std::replace(text.begin(), text.end(), '\n', ' ');
        return text;
    };
    const std::string list = words(ReadFile(dir / "list"));
    const std::string extract = words(ReadFile(dir / "extract"));
    for (const char* word : {"--output", "--here", "--overwrite", "--keep-going", "--ui"}) {
        EXPECT_FALSE(Contains(list, std::string(" ") + word + " ")) << word;
    }
    for (const char* word : {"--output", "--here", "--json", "--include", "--machine"}) {
        EXPECT_TRUE(Contains(extract, std::string(" ") + word + " ")) << word;
    }
}

} // namespace
