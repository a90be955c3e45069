// KERNEL services of the machine: global memory, the module file, the Windows directories and
// the search for a file.
#include "support/machine_fixture.h"

#include "int21.h"
#include "kernel/machine.h"
#include "win16.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::MachineTest;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

class KernelTest : public MachineTest {};

TEST(GlobalMemory, BudgetLocksAndHandles) {
    TempDir root;
    host::MachineOptions options;
    options.machineDir = (root.path() / "c").string();
    options.workDir = root.path().string();
    options.memoryKiB = 2;
    std::string error;
    ASSERT_TRUE(host::StartMachine(options, &error)) << error;

    HGLOBAL first = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 1536);
    ASSERT_NE(first, 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1024), 0); // 2560 bytes would exceed 2 KiB
    HGLOBAL second = GlobalAlloc(GMEM_MOVEABLE, 512);
    ASSERT_NE(second, 0);

    auto* bytes = static_cast<uint8_t*>(GlobalLock(first));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(GlobalLock(first), bytes); // the address never moves
    EXPECT_TRUE(std::all_of(bytes, bytes + 1536, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(GlobalHandle(bytes), first);
    EXPECT_EQ(GlobalHandle(bytes + 1535), first);
    EXPECT_NE(GlobalHandle(bytes + 1536), first);
    EXPECT_EQ(GlobalUnlock(first), TRUE); // one lock left
    EXPECT_EQ(GlobalUnlock(first), FALSE);

    EXPECT_EQ(GlobalFree(first), 0);
    EXPECT_EQ(GlobalFree(first), first); // no longer a block
    EXPECT_EQ(GlobalLock(first), nullptr);
    EXPECT_EQ(GlobalHandle(bytes), 0);
    EXPECT_NE(GlobalAlloc(GMEM_MOVEABLE, 1024), 0); // the freed bytes are back in the budget
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), 0);
    EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 0), 0);
    host::StopMachine();
}

TEST_F(KernelTest, ModuleFileNameIsTheImagesDosPath) {
    fs::create_directories(DriveC() / "Apps");
    TempDir elsewhere;
    struct Case {
        fs::path image;
        std::string expected; // empty: a Z: path of DOS names that leads back to the image
    } cases[] = {
        {DriveD() / "setup.exe", "D:\\SETUP.EXE"},
        {DriveC() / "Apps" / "x.exe", "C:\\APPS\\X.EXE"},
        {elsewhere.path() / "y.exe", ""},
    };
    for (Case& c : cases) {
        WriteFile(c.image, "MZ");
        host::SetImagePath(c.image.string());
        char name[128];
        std::memset(name, 'p', sizeof name);
        int16_t length = GetModuleFileName(1, name, sizeof name);
        std::string expected = c.expected.empty() ? std::string(name) : c.expected;
        EXPECT_EQ(length, static_cast<int16_t>(expected.size()));
        EXPECT_EQ(std::string(name), expected);
        if (c.expected.empty()) {
            std::string host;
            EXPECT_EQ(expected.substr(0, 3), "Z:\\");
            EXPECT_TRUE(host::ResolveDosPath(name, &host));
            EXPECT_EQ(host, fs::canonical(c.image).string());
        }
        char small[6] = "p";
        EXPECT_EQ(GetModuleFileName(1, small, sizeof small), 0) << "never a cut path";
        EXPECT_STREQ(small, "");
    }
    EXPECT_EQ(host::MountedDrives(), "CDZ");
    // A path too long for the buffer names the image on a drive of its folder, the same drive
    // each time.
    const fs::path image = elsewhere.path() / "y.exe";
    for (int i = 0; i < 2; ++i) {
        char name[11];
        ASSERT_EQ(GetModuleFileName(1, name, sizeof name), 8);
        EXPECT_STREQ(name, "Y:\\Y.EXE");
        std::string host;
        EXPECT_TRUE(host::ResolveDosPath(name, &host));
        EXPECT_EQ(host, fs::canonical(image).string());
        EXPECT_EQ(host::MountedDrives(), "CDZY");
        EXPECT_TRUE(host::IsDriveReadOnly('Y')) << "as Z:, where the image lies";
    }
}

// A folder deeper than the host's path limit cannot be a drive: the machine says the path is
// too long, for the current folder and for a folder named by its path alike.
TEST(MachineStart, DriveBeyondThePathLimitIsTooLong) {
    TempDir root;
    const std::string name(200, 'd');
    const int levels = PATH_MAX / static_cast<int>(name.size()) + 2;
    int start = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(start, 0);
    ASSERT_EQ(chdir(root.path().c_str()), 0);
    std::string deepPath = root.path().string();
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(mkdir(name.c_str(), 0755), 0);
        ASSERT_EQ(chdir(name.c_str()), 0);
        deepPath += "/" + name;
    }
    for (const std::string& workDir : {std::string(), deepPath}) {
        SCOPED_TRACE(workDir.empty() ? "the current folder" : "-C with the path");
        host::MachineOptions options;
        options.machineDir = (root.path() / "c").string();
        options.workDir = workDir;
        std::string error;
        EXPECT_FALSE(host::StartMachine(options, &error));
        EXPECT_NE(error.find("the path is too long"), std::string::npos) << error;
        host::StopMachine();
    }
    for (int i = 0; i < levels; ++i) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(name.c_str()), 0);
    }
    ASSERT_EQ(fchdir(start), 0);
    close(start);
}

TEST_F(KernelTest, WindowsDirectoriesAndEnvironment) {
    EXPECT_TRUE(fs::is_directory(DriveC() / "WINDOWS" / "SYSTEM"));
    char buffer[66];
    EXPECT_EQ(GetWindowsDirectory(buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "C:\\WINDOWS");
    EXPECT_EQ(GetSystemDirectory(buffer, sizeof buffer), 17);
    EXPECT_STREQ(buffer, "C:\\WINDOWS\\SYSTEM");
    char tiny[10] = "poison";
    EXPECT_EQ(GetWindowsDirectory(tiny, sizeof tiny), 11); // the size it needs
    EXPECT_STREQ(tiny, "poison");

    // The machine's own environment: set by --env, never taken from the host's.
    setenv("QUORVANE_HOST_ONLY", "C:\\HOST", 1);
    host::MachineOptions options;
    options.machineDir = DriveC().string();
    options.workDir = DriveD().string();
    options.env = {"QUORVANE_PROBE=C:\\PROBE"};
    std::string error;
    testing_support::FreeContext(); // a restart frees all global memory
    ASSERT_TRUE(host::StartMachine(options, &error)) << error;
    testing_support::NewContext();
    bool found = false;
    bool leaked = false;
    for (const char* entry = GetDOSEnvironment(); *entry != '\0'; entry += std::strlen(entry) + 1) {
        found = found || std::strcmp(entry, "QUORVANE_PROBE=C:\\PROBE") == 0;
        leaked = leaked || std::strncmp(entry, "QUORVANE_HOST_ONLY=", 19) == 0;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(leaked);
    unsetenv("QUORVANE_HOST_ONLY");
}

TEST_F(KernelTest, SearchLooksInCurrentWindowsSystemAndProgramDirectories) {
    InstallImage("MZ");
    WriteFile(DriveC() / "WINDOWS" / "SYSTEM" / "name.dll", "s");
    WriteFile(DriveC() / "WINDOWS" / "BOTH.DLL", "w");
    WriteFile(DriveC() / "WINDOWS" / "SYSTEM" / "BOTH.DLL", "s");
    WriteFile(DriveD() / "PROG.DLL", "p");
    ASSERT_EQ(Int21SetCurrentDrive(2), 0); // C:\ is current, so D:\ is only the program's dir
    struct Case {
        const char* name;
        const char* found; // null: not found
    } cases[] = {
        {"NAME.DLL", "C:\\WINDOWS\\SYSTEM\\NAME.DLL"}, // the DOS name of name.dll
        {"both.dll", "C:\\WINDOWS\\BOTH.DLL"},         // the Windows directory comes first
        {"PROG.DLL", "D:\\PROG.DLL"},
        {"WINDOWS", nullptr}, // a directory is no file
        {"NONE.DLL", nullptr},
    };
    for (const Case& c : cases) {
        OFSTRUCT of{};
        HFILE result = OpenFile(c.name, &of, OF_PARSE | OF_SEARCH);
        if (c.found == nullptr) {
            EXPECT_EQ(result, HFILE_ERROR) << c.name;
            continue;
        }
        ASSERT_NE(result, HFILE_ERROR) << c.name;
        EXPECT_EQ(_lclose(result) == HFILE_ERROR, result == 0) << c.name;
        EXPECT_STREQ(of.szPathName, c.found);
    }
}

} // namespace
