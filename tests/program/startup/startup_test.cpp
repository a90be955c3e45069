// Reading the configuration block and the start of WINMAIN: one copy, memory, settings.
#include "support/machine_fixture.h"

#include "engine/config.h"
#include "kernel/machine.h"
#include "program.h"
#include "startup/winmain.h"

#include <cstring>
#include <string>

using testing_support::MachineTest;

namespace {

// Builds program images in memory and checks what start-up makes of them, at two levels. The first
// tests put an image in place through Load and look at the record that LoadConfig fills. The later
// ones free the record and call WINMAIN itself, then check its exit code and the globals it leaves
// behind. The tests share the global ctx, so one that loads twice takes a new record in between.
struct Block {
    std::string caption;
    std::string defaultDir;
    std::string runCommand;
    u8 flags = 0;
};

// A program file: 512 header bytes, then the configuration block, cut to fileSize when given.
std::string ImageWith(const Block& block, size_t fileSize = 0) {
    // Zeroed first, because the copies below bring no terminator: a text shorter than its field is
    // ended by the zeros behind it.
    SfxConfig config{};
    config.archiveOffset = 0x1234;
    std::memcpy(config.caption, block.caption.data(), block.caption.size());
    std::memcpy(config.defaultDir, block.defaultDir.data(), block.defaultDir.size());
    std::memcpy(config.runCommand, block.runCommand.data(), block.runCommand.size());
    config.flags = block.flags;
    std::string bytes(SFX_CONFIG_OFFSET, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes.append(reinterpret_cast<const char*>(&config), sizeof config);
    bytes.append(1, '\0');
    if (fileSize != 0) {
        // A size of 700 keeps 700 - 512 = 188 bytes of the block; 0 keeps the whole image.
        bytes.resize(fileSize);
    }
    return bytes;
}

class StartupTest : public MachineTest {
  protected:
    // Needs a live ctx. The path must be in the record before LoadConfig runs, since that is how
    // it finds the file.
    void Load(const std::string& image) {
        InstallImage(image);
        lstrcpy(ctx->archivePath, "D:\\PROGRAM.EXE");
        LoadConfig();
    }
};

TEST_F(StartupTest, ConfigurationBlockAndItsDefaults) {
    const std::string caption40(40, 'K');
    Load(ImageWith({caption40, "C:\\APP", "SETUP.EXE /Q", SFX_AUTO_START}));
    EXPECT_EQ(u32{ctx->config.archiveOffset}, 0x1234u); // a copy: the packed field is unaligned
    EXPECT_EQ(std::string(ctx->config.caption), caption40);
    EXPECT_STREQ(ctx->config.defaultDir, "C:\\APP");
    EXPECT_STREQ(ctx->config.runCommand, "SETUP.EXE /Q");
    EXPECT_EQ(ctx->config.flags, SFX_AUTO_START);

    // With a new record, the caption checked below cannot be a leftover of the first load.
    testing_support::NewContext();
    Load(ImageWith({"", "", "", 0}));
    EXPECT_STREQ(ctx->config.caption, "Quorvane");
}

TEST_F(StartupTest, ShortOrMissingFileLeavesZeros) {
    // The file ends inside runCommand (offset 700): what lies behind reads as zero.
    Load(ImageWith({"Cap", "C:\\APP", std::string(100, 'r'), 0x37}, 700));
    // runCommand starts 152 bytes into the block, at file offset 664, so 36 of the 100 letters
    // survive the cut.
    EXPECT_EQ(std::string(ctx->config.runCommand), std::string(700 - 512 - 152, 'r'));
    EXPECT_EQ(ctx->config.flags, 0);
    EXPECT_EQ(ctx->config.attrMode, 0);
    EXPECT_STREQ(ctx->config.caption, "Cap");

    // 100 ends inside the header and 512 right where the block would start, so neither file holds
    // a byte of it.
    for (size_t size : {size_t{100}, size_t{512}}) {
        testing_support::NewContext();
        Load(ImageWith({"Cap", "C:\\APP", "", 0x37}, size));
        EXPECT_EQ(u32{ctx->config.archiveOffset}, 0u) << size;
        EXPECT_STREQ(ctx->config.caption, "Quorvane") << size;
        EXPECT_STREQ(ctx->config.defaultDir, "") << size;
    }

    testing_support::NewContext();
    lstrcpy(ctx->archivePath, "D:\\MISSING.EXE");
    LoadConfig();
    EXPECT_STREQ(ctx->config.caption, "Quorvane");
    EXPECT_EQ(u32{ctx->config.archiveOffset}, 0u);
}

TEST_F(StartupTest, CommandLineDestinationReplacesTheConfiguredOne) {
    // Both must be set before Load, which calls LoadConfig; the destination travels in msgBuf.
    dirFromCmdLine = 1;
    lstrcpy(ctx->msgBuf, "E:\\FROMCMD");
    Load(ImageWith({"", "C:\\CONFIGURED", "", 0}));
    EXPECT_STREQ(ctx->config.defaultDir, "E:\\FROMCMD");
}

// WINMAIN settles the process-wide settings before the scan pass; the test image holds no
// archive, so the scan pass ends the run there with 0.
TEST_F(StartupTest, SettingsFromFlagsAndCommandLine) {
    struct Case {
        u8 flags;
        const char* line;
        u16 autoStart;
        u16 overwriteAll;
    } cases[] = {
        {0x00, "", 0, 0},   {SFX_AUTO_START, "", 1, 0}, {SFX_AUTO_START, "-n-", 0, 0},
        {0x00, "-n", 1, 0}, {0x00, "-N", 1, 0},         {SFX_OVERWRITE_ALL, "", 0, 1},
        {0x36, "", 0, 1}, // the ignored bits change nothing: like 0x06
        {0x06, "", 0, 1},
    };
    for (const Case& c : cases) {
        // WINMAIN gets its own record, so the fixture's is given up first; ctx must be null again
        // afterwards.
        testing_support::FreeContext();
        InstallImage(ImageWith({"", "", "", c.flags}));
        char line[32];
        lstrcpy(line, c.line);
        EXPECT_EQ(WINMAIN(7, 0, line, SW_SHOWNORMAL), 0);
        EXPECT_EQ(autoStart, c.autoStart) << int(c.flags) << " [" << c.line << "]";
        EXPECT_EQ(overwriteAll, c.overwriteAll) << int(c.flags) << " [" << c.line << "]";
        EXPECT_EQ(hInstance, 7);
        EXPECT_EQ(ctx, nullptr);
    }
}

TEST_F(StartupTest, SecondCopyEndsAtOnce) {
    testing_support::FreeContext();
    InstallImage(ImageWith({"", "", "", 0}));
    // The line names a destination, so dirFromCmdLine staying 0 shows that it was not even parsed.
    char line[] = "x C:\\DEST";
    EXPECT_EQ(WINMAIN(7, 3, line, SW_SHOWNORMAL), 0);
    EXPECT_EQ(hInstance, 0) << "nothing is set up";
    EXPECT_EQ(dirFromCmdLine, 0);
    EXPECT_EQ(ctx, nullptr);
}

// Out of memory for the record or for the window: exit code 0 and nothing left allocated.
TEST_F(StartupTest, OutOfMemoryReleasesWhatItGot) {
    // Rounded up to whole KiB: 2049 bytes would count as 3.
    const u32 recordKiB = (sizeof(SfxContext) + 1023) / 1024;
    // 1 KiB is too little for the record; the second budget holds the record but not the window as
    // well.
    for (u32 budgetKiB : {u32{1}, recordKiB + 32}) {
        testing_support::FreeContext();
        host::MachineOptions options;
        options.machineDir = DriveC().string();
        options.workDir = DriveD().string();
        options.memoryKiB = budgetKiB;
        std::string error;
        ASSERT_TRUE(host::StartMachine(options, &error)) << error;
        InstallImage(ImageWith({"", "", "", 0}));
        char line[] = "";
        EXPECT_EQ(WINMAIN(7, 0, line, SW_SHOWNORMAL), 0) << budgetKiB;
        EXPECT_EQ(ctx, nullptr);
        // A block of the full budget can only be had when nothing else is still allocated.
        HGLOBAL all = GlobalAlloc(GMEM_MOVEABLE, budgetKiB * 1024);
        EXPECT_NE(all, 0) << "memory left allocated with a budget of " << budgetKiB << " KiB";
        GlobalFree(all);
    }
}

} // namespace
