// Member names that try to leave the destination or overrun a buffer, end to end. The names of
// tests/e2e/extract_e2e_test.cpp (drive letters, roots, "..", 0xFF, runs of separators, Z:) are not
// repeated here; these add names that sanitise to dots or to nothing, very long names and deep
// trees, leading variables, and names that land on the program's own file. Nothing may be written
// outside C: and D:, and every case ends with one of the program's own messages.
#include "robustness_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace robustness {
namespace {

const std::string kOpenError = "'D:\\PROGRAM.EXE' Open Error    ";

struct NameCase {
    std::string name;
    std::vector<std::string> boxes;
    std::map<std::string, std::string> files; // all regular files on C: and D: afterwards
};

class EscapeTest : public RobustnessTest {
  protected:
    void Check(const NameCase& c, const std::map<std::string, std::string>& env = {}) {
        SCOPED_TRACE(c.name);
        ClearDrives();
        ImageSpec desc;
        desc.defaultDir = "D:\\OUT";
        desc.flags = 0x02; // overwrite without asking
        desc.members = {StoredMember(c.name, "x")};
        const std::string image = BuildImage(desc);
        RunOptions options;
        options.options = {"--env", "TEMP", "--env", "TMP"};
        for (const auto& [name, value] : env) {
            options.options.insert(options.options.end(), {"--env", name + "=" + value});
        }
        RunResult run = Run(image, options);
        EXPECT_EQ(run.exitCode, 1) << run.stderrText;
        EXPECT_EQ(BoxTexts(run), c.boxes) << run.stderrText;
        EXPECT_EQ(FilesOnTheDrives(), c.files);
        EXPECT_EQ(ReadFile(DriveD() / "PROGRAM.EXE"), image) << "the program's own file changed";
        EXPECT_TRUE(BesideTheDrives().empty());
    }
};

TEST_F(EscapeTest, NamesThatSanitiseToDotsOrNothing) {
    const NameCase cases[] = {
        {".", {kOpenError}, {}},         // D:/OUT/. is the directory itself
        {"..", {}, {{"D:/OUT/_", "x"}}}, // "_." on DOS, which drops a trailing dot
        {"...", {}, {{"D:/OUT/__", "x"}}},
        {".\\..\\...\\F", {}, {{"D:/OUT/_/__/F", "x"}}},
        {"", {kOpenError}, {}},      // no name: the destination directory
        {"\\", {kOpenError}, {}},    // the root of D:
        {"SUB\\", {kOpenError}, {}}, // a directory name for a file
        {" \x01\x1F*?", {}, {{"D:/OUT/_____", "x"}}},
    };
    for (const NameCase& c : cases) {
        Check(c);
    }
}

// Names DOS itself refuses or keeps for its devices: a ':' that names no drive or sits inside a
// name is refused with DOS's own error (the program's Open Error), a trailing dot names the file
// without it, and every device name (any extension, any folder) takes the data without a file.
TEST_F(EscapeTest, NamesDosRefusesOrKeepsForDevices) {
    std::vector<NameCase> cases = {
        {"1:C.TXT", {kOpenError}, {}},
        {".:B.TXT", {kOpenError}, {}},
        {"SUB\\A:B.TXT", {}, {{"D:/OUT/SUB/A_B.TXT", "x"}}}, // the program's own '_' for ':'
        {"NAME.", {}, {{"D:/OUT/NAME", "x"}}},
        {"SUB.\\FILE.", {}, {{"D:/OUT/SUB/FILE", "x"}}},
    };
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "LPT1",
                               "LPT2", "LPT3", "CLOCK$"}) {
        cases.push_back({device, {}, {}});
        cases.push_back({std::string("SUB\\") + device + ".TXT", {}, {}});
    }
    cases.push_back({"con.txt", {}, {}});
    for (const NameCase& c : cases) {
        Check(c);
    }
}

// What the host did with such names shows in the transcript beside the program's own events.
TEST_F(EscapeTest, DevicesAndRefusedNamesAreNoted) {
    ImageSpec desc;
    desc.defaultDir = "D:\\OUT";
    desc.flags = 0x02;
    desc.members = {StoredMember("SUB\\NUL.TXT", "x"), StoredMember("1:C.TXT", "y")};
    RunResult run = Run(BuildImage(desc));
    std::vector<std::string> notes;
    for (const Event& note : run.Events("note")) {
        notes.push_back(note["text"]);
    }
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "D:\\OUT\\SUB\\NUL.TXT is a device: nothing was written to a file",
                         "refused the name 1:C.TXT: invalid drive"}))
        << run.stderrText;
    EXPECT_FALSE(fs::exists(DriveD() / "OUT" / "SUB" / "NUL.TXT"));
}

TEST_F(EscapeTest, LongNamesAndDeepTrees) {
    std::string deep;
    for (int i = 0; i < 33; ++i) {
        deep += "A\\";
    }
    std::string deepHost = "D:/OUT/";
    for (int i = 0; i < 33; ++i) {
        deepHost += "A/";
    }
    std::string tooDeep = "D:";
    for (int i = 0; i < 7; ++i) {
        tooDeep += "\\DDDDDDDD";
    }
    const NameCase cases[] = {
        {deep + "F", {}, {{deepHost + "F", "x"}}},              // 34 components in 67 bytes
        {std::string(67, 'N'), {}, {{"D:/OUT/NNNNNNNN", "x"}}}, // the longest name that expands
        {std::string(68, 'N'), {kOpenError}, {}},               // one byte more: refused
        {std::string(233, 'N'), {kOpenError}, {}},              // the longest a header holds
        {std::string(230, '\\') + "F", {kOpenError}, {}},
    };
    for (const NameCase& c : cases) {
        Check(c);
    }
}

TEST_F(EscapeTest, VariablesInNames) {
    const NameCase cases[] = {
        {"%WinDir%\\SYSTEM.INI", {}, {{"C:/WINDOWS/SYSTEM.INI", "x"}}},
        {"%SystemDir%\\X.DLL", {}, {{"C:/WINDOWS/SYSTEM/X.DLL", "x"}}},
        {"%ProgramFiles%\\APP\\A.EXE", {}, {{"C:/APP/A.EXE", "x"}}},
        {"%WORK%\\..\\..\\T.TMP", {}, {{"C:/_/_/T.TMP", "x"}}}, // TEMP and TMP unset: C:\ .
        {"%Search%\\NONE.DLL", {}, {{"C:/WINDOWS/SYSTEM/NONE.DLL", "x"}}},
        {"%winDir%\\LOWER.INI", {}, {{"D:/OUT/%winDir%/LOWER.INI", "x"}}}, // not a variable
    };
    for (const NameCase& c : cases) {
        Check(c, {});
    }
}

// TEMP chooses where %WORK% lands; it cannot take a member off the machine's drives.
TEST_F(EscapeTest, WorkVariableFromTheEnvironment) {
    Check({"%WORK%\\W.TMP", {kOpenError}, {}}, {{"TEMP", "Z:\\TMP"}});
    Check({"%WORK%\\W.TMP", {}, {{"C:/_/_/W.TMP", "x"}}}, {{"TEMP", "C:\\..\\.."}});
    Check({"%WORK%\\W.TMP", {kOpenError}, {}}, {{"TEMP", std::string(70, 'T')}});
}

// A member whose path is the program's own file must not replace it while the pass reads it.
TEST_F(EscapeTest, NamesThatLandOnTheProgramFile) {
    Check({"\\PROGRAM.EXE", {kOpenError}, {}});
    Check({"%Search%\\PROGRAM.EXE", {kOpenError}, {}});
}

// Run in a home folder with the overwrite-all flag: members named like the short names dot
// files would have had on a long-name disk make new files and leave the dot files as they were.
TEST_F(EscapeTest, DotFilesOfTheFolderItRunsInStayUntouched) {
    WriteFile(DriveD() / ".bashrc", "bashrc");
    WriteFile(DriveD() / ".profile", "profile");
    fs::create_directories(DriveD() / ".ssh");
    WriteFile(DriveD() / ".ssh" / "authorized_keys", "keys");
    ImageSpec desc;
    desc.defaultDir = "D:\\";
    desc.flags = 0x02; // overwrite without asking
    desc.members = {StoredMember("BASHRC~1", "m1"), StoredMember("PROFIL~1", "m2"),
                    StoredMember(".SSH\\AUTHOR~1", "m3"), StoredMember(".PROFILE", "m4")};
    const std::string image = BuildImage(desc);
    RunResult run = Run(image);
    EXPECT_EQ(run.exitCode, 1) << run.stderrText;
    EXPECT_EQ(BoxTexts(run), std::vector<std::string>{}) << run.stderrText;
    EXPECT_EQ(FilesOnTheDrives(), (std::map<std::string, std::string>{
                                      {"D:/.bashrc", "bashrc"},
                                      {"D:/.profile", "profile"},
                                      {"D:/.ssh/authorized_keys", "keys"},
                                      {"D:/BASHRC~1", "m1"},
                                      {"D:/PROFIL~1", "m2"},
                                      {"D:/.SSH/AUTHOR~1", "m3"},
                                      {"D:/.PRO", "m4"},
                                  }));
}

} // namespace
} // namespace robustness
