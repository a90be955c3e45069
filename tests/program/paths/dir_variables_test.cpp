// Directory variables on a fresh machine: Windows in C:\WINDOWS, the system directory in
// C:\WINDOWS\SYSTEM, D:\ the current directory. The machine's environment is set before it starts.
#include "paths/dir_variables.h"

#include "engine/member_header.h"
#include "paths/output_paths.h"
#include "paths/string_helpers.h"
#include "support/machine_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::MachineTest;
using testing_support::WriteFile;
namespace fs = std::filesystem;

struct EnvVar {
    const char* name;
    const char* value; // null: unset
};

// The machine's --env settings: the work directory variables removed, then the given ones set
// in order.
std::vector<std::string> MachineEnv(const std::vector<EnvVar>& vars) {
    std::vector<std::string> settings = {"TEMP", "TMP"};
    for (const EnvVar& var : vars) {
        if (var.value != nullptr) {
            settings.push_back(std::string(var.name) + "=" + var.value);
        }
    }
    return settings;
}

// path expanded in a buffer of pathSize bytes; "<refused>" when the expansion declined, after
// checking that the buffer was left as it was.
std::string Expand(const std::string& path, u16 pathSize = 68, const char* fileName = "") {
    std::vector<char> buffer(pathSize, '\0');
    path.copy(buffer.data(), pathSize - 1);
    std::vector<char> before = buffer;
    if (ExpandDirVariable(buffer.data(), pathSize, fileName) == 0) {
        EXPECT_EQ(buffer, before) << "a refused expansion changed the path";
        return "<refused>";
    }
    return buffer.data();
}

struct WorkDirCase {
    const char* what;
    std::vector<EnvVar> env;
    std::string path;
    std::string expected;
};

void PrintTo(const WorkDirCase& c, std::ostream* out) {
    *out << c.what;
}

class WorkDirTest : public MachineTest, public testing::WithParamInterface<WorkDirCase> {
  protected:
    WorkDirTest() { machineEnv = MachineEnv(GetParam().env); }
};

TEST_P(WorkDirTest, ExpandsFromTempThenTmpThenTheSystemDrive) {
    EXPECT_EQ(Expand(GetParam().path), GetParam().expected);
}

const std::string LONG_TEMP = "C:\\" + std::string(65, 'T'); // 68 bytes with its terminator

INSTANTIATE_TEST_SUITE_P(
    Env, WorkDirTest,
    testing::Values(
        WorkDirCase{"temp", {{"TEMP", "C:\\TEMP"}, {"TMP", "C:\\TMP"}}, "%WORK%\\A", "C:\\TEMP\\A"},
        WorkDirCase{"tmp only", {{"TMP", "C:\\TMP"}}, "%WORK%\\A", "C:\\TMP\\A"},
        WorkDirCase{"empty temp", {{"TEMP", ""}, {"TMP", "C:\\TMP"}}, "%WORK%\\A", "C:\\TMP\\A"},
        WorkDirCase{"neither", {}, "%WORK%\\A", "C:\\\\A"},
        WorkDirCase{"both empty", {{"TEMP", ""}, {"TMP", ""}}, "%WORK%", "C:\\"},
        WorkDirCase{"no separator added", {{"TEMP", "C:\\TEMP"}}, "%WORK%X", "C:\\TEMPX"},
        WorkDirCase{"separators converted", {{"TEMP", "C:/T/"}}, "%WORK%/A", "C:\\T\\\\A"},
        WorkDirCase{"lower-case name", {{"temp", "C:\\LOW"}}, "%WORK%", "C:\\LOW"},
        WorkDirCase{"too long", {{"TEMP", LONG_TEMP.c_str()}}, "%WORK%", "<refused>"},
        WorkDirCase{"lower-case variable", {{"TEMP", "C:\\TEMP"}}, "%work%/A", "%work%\\A"}),
    [](const testing::TestParamInfo<WorkDirCase>& info) {
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

class EnvValueTest : public MachineTest {
  protected:
    // TEMPDIR comes first so that the lookup must pass over it.
    EnvValueTest() { machineEnv = MachineEnv({{"TEMPDIR", "C:\\X"}, {"temp", "C:\\TMP"}}); }
};

TEST_F(EnvValueTest, MatchesTheWholeNameIgnoringAsciiCase) {
    const char* value = GetEnvValue("TEMP");
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, "C:\\TMP");
    ASSERT_NE(GetEnvValue("TempDir"), nullptr);
    EXPECT_STREQ(GetEnvValue("TempDir"), "C:\\X");
    EXPECT_EQ(GetEnvValue("TEM"), nullptr);
    EXPECT_EQ(GetEnvValue("QUORVANE_NO_SUCH_VARIABLE"), nullptr);
}

class DirVariablesTest : public MachineTest {
  protected:
    DirVariablesTest() { machineEnv = MachineEnv({}); }
};

TEST_F(DirVariablesTest, ReplacesOneLeadingVariableByteForByte) {
    struct Case {
        std::string path;
        std::string expected;
    } cases[] = {
        {"%WinDir%/SUB", "C:\\WINDOWS\\SUB"},
        {"%WinDir%", "C:\\WINDOWS"},
        {"%SystemDir%\\X.DLL", "C:\\WINDOWS\\SYSTEM\\X.DLL"},
        {"%ProgramFiles%\\APP", "C:\\APP"},
        {"%windir%\\X", "%windir%\\X"},               // case matters
        {"A/%WinDir%", "A\\%WinDir%"},                // only at the very start
        {"%WinDir%%WinDir%", "C:\\WINDOWS%WinDir%"},  // at most one
        {"%Search%\\NAME.DLL", "%Search%\\NAME.DLL"}, // no file name: plain text
        {"A/B\xFF"
         "C",
         "A\\B\\C"},
        {"\x95\x5C/X", "\x95\x5C\\X"},
        {"", ""},
    };
    for (Case& c : cases) {
        EXPECT_EQ(Expand(c.path), c.expected) << "path " << testing::PrintToString(c.path);
    }
}

TEST_F(DirVariablesTest, RefusesResultsThatDoNotFit) {
    // C:\WINDOWS\SYSTEM is 17 bytes; in the 66 bytes of the default directory 65 fit.
    std::string fits = "%SystemDir%\\" + std::string(47, 'A');
    EXPECT_EQ(Expand(fits, DEST_DIR_SIZE), "C:\\WINDOWS\\SYSTEM\\" + std::string(47, 'A'));
    EXPECT_EQ(Expand(fits + "A", DEST_DIR_SIZE), "<refused>");
    // The work buffer holds 67 bytes whatever room the path has.
    EXPECT_EQ(Expand(std::string(67, 'P'), MEMBER_NAME_ROOM), std::string(67, 'P'));
    EXPECT_EQ(Expand(std::string(68, 'P'), MEMBER_NAME_ROOM), "<refused>");
}

TEST_F(DirVariablesTest, SearchFindsTheMembersFileOrFallsBackToTheSystemDirectory) {
    fs::create_directories(DriveC() / "WINDOWS" / "SYSTEM");
    WriteFile(DriveC() / "WINDOWS" / "SYSTEM" / "SYS.DLL", "x");
    WriteFile(DriveD() / "ROOT.DLL", "x");
    struct Case {
        const char* file;
        std::string expected;
    } cases[] = {
        {"SYS.DLL", "C:\\WINDOWS\\SYSTEM\\SYS.DLL"},
        {"ROOT.DLL", "D:\\\\ROOT.DLL"}, // found in a root: two backslashes in a row
        {"NONE.DLL", "C:\\WINDOWS\\SYSTEM\\NONE.DLL"},
    };
    for (const Case& c : cases) {
        std::string path = std::string("%Search%\\") + c.file;
        EXPECT_EQ(Expand(path, 68, c.file), c.expected) << c.file;
    }
}

TEST_F(DirVariablesTest, MemberNamesSearchForTheirOwnFileName) {
    fs::create_directories(DriveC() / "WINDOWS" / "SYSTEM");
    WriteFile(DriveC() / "WINDOWS" / "SYSTEM" / "FOUND.DLL", "x");
    char name[MEMBER_NAME_ROOM] = "%Search%\\FOUND.DLL";
    char out[OUT_PATH_SIZE];
    ASSERT_EQ(ComposeOutputPath(out, "D:\\OUT", name), 1);
    EXPECT_STREQ(out, "C:\\WINDOWS\\SYSTEM\\FOUND.DLL");

    char windir[MEMBER_NAME_ROOM] = "%WinDir%\\SUB\\A.INI";
    ASSERT_EQ(ComposeOutputPath(out, "D:\\OUT", windir), 1);
    EXPECT_STREQ(out, "C:\\WINDOWS\\SUB\\A.INI");
}

TEST_F(DirVariablesTest, MakeDirectoriesCreatesEveryPrefixThatFits) {
    EXPECT_EQ(MakeDirectories("C:/DEST/DOCS/README.TXT"), 1);
    EXPECT_TRUE(fs::is_directory(DriveC() / "DEST" / "DOCS"));
    EXPECT_FALSE(fs::exists(DriveC() / "DEST" / "DOCS" / "README.TXT"));

    EXPECT_EQ(MakeDirectories("D:/DIR/SUB/"), 1);
    EXPECT_TRUE(fs::is_directory(DriveD() / "DIR" / "SUB"));

    // A prefix of 127 bytes fits the 128-byte buffer with its terminator; one of 128 does not.
    std::string longest = "D:/" + std::string(124, 'L');
    EXPECT_EQ(MakeDirectories((longest + "/X").c_str()), 1);
    EXPECT_TRUE(fs::is_directory(DriveD() / std::string(124, 'L')));
    std::string tooLong = "D:/" + std::string(125, 'M');
    EXPECT_EQ(MakeDirectories((tooLong + "/X").c_str()), 0);
    EXPECT_FALSE(fs::exists(DriveD() / std::string(125, 'M')));
}

} // namespace
