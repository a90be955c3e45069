// Splitting the command line and reading its options and destination.
#include "support/machine_fixture.h"

#include "startup/command_line.h"
#include "startup/winmain.h"

#include <string>
#include <vector>

using testing_support::MachineTest;

namespace {

// Both tests pass a line through SplitCommandLine, look at the tokens or at what they lead to, and
// hand the array back to FreeTokens together with its count. The options test calls
// ReadCommandLineOptions in between and judges it by the globals autoStart, keepNewer and
// dirFromCmdLine and by ctx->msgBuf, where an accepted destination is left.
class CommandLineTest : public MachineTest {};

TEST_F(CommandLineTest, TokensAreRunsOfBytesAboveBlank) {
    // Blanks, tabs and the control bytes 0x01 and 0x1F all separate, while 0x7F, 0x83 and 0xFF
    // belong to a token. Bytes must therefore compare as unsigned: as negative chars, 0x83 and
    // 0xFF would fall below the blank and split their tokens.
    const char* line = " \t-n\x01x\x1f\x83\x5c\x7f  C:\\DEST\xff ";
    char** tokens = nullptr;
    u16 count = SplitCommandLine(line, &tokens);
    ASSERT_EQ(count, 4);
    std::vector<std::string> got(tokens, tokens + count);
    EXPECT_EQ(got, (std::vector<std::string>{"-n", "x", "\x83\x5c\x7f", "C:\\DEST\xff"}));
    // The token addresses are copied out first, because the array that holds them is itself
    // released by FreeTokens.
    std::vector<void*> blocks(tokens, tokens + count);
    FreeTokens(tokens, count);
    for (void* block : blocks) {
        EXPECT_EQ(GlobalHandle(block), 0) << "token not released";
    }
    EXPECT_EQ(GlobalHandle(tokens), 0) << "array not released";

    count = SplitCommandLine(" \t ", &tokens);
    EXPECT_EQ(count, 0);
    FreeTokens(tokens, count);
}

TEST_F(CommandLineTest, OptionsAndDestination) {
    // 3 + 62 = 65 bytes is the longest destination taken; dir66 is one byte over.
    const std::string dir65 = "C:\\" + std::string(62, 'A');
    const std::string dir66 = dir65 + "B";
    struct Case {
        std::string line;
        u16 autoStart; // the choice: none, on, off
        u16 keepNewer;
        const char* dest; // null: none taken
    } cases[] = {
        {"", AUTO_START_NO_CHOICE, 0, nullptr},
        {"   \t ", AUTO_START_NO_CHOICE, 0, nullptr},
        {"-n", AUTO_START_ON, 0, nullptr},
        {"-N", AUTO_START_ON, 0, nullptr},
        {"-nx", AUTO_START_ON, 0, nullptr},
        {"-n-", AUTO_START_OFF, 0, nullptr},
        {"-n -n-", AUTO_START_OFF, 0, nullptr}, // the later one wins
        {"-c-", AUTO_START_NO_CHOICE, 1, nullptr},
        {"-c- -c", AUTO_START_NO_CHOICE, 0, nullptr},
        {"-c- -cx", AUTO_START_NO_CHOICE, 0, nullptr},
        {"-C-", AUTO_START_NO_CHOICE, 0, nullptr}, // only a lower-case c counts
        {"-c- -C", AUTO_START_NO_CHOICE, 1, nullptr},
        {"- -x -", AUTO_START_NO_CHOICE, 0, nullptr},
        {"C:\\DEST", AUTO_START_NO_CHOICE, 0, nullptr}, // the first token is never the destination
        {"-n C:\\DEST", AUTO_START_ON, 0, "C:\\DEST"},
        {"x C:\\DEST", AUTO_START_NO_CHOICE, 0, "C:\\DEST"},
        {"-n C:\\DEST -n- -c-", AUTO_START_ON, 0, "C:\\DEST"}, // nothing after it is read
        {"C:\\DEST D:\\OTHER", AUTO_START_NO_CHOICE, 0, "D:\\OTHER"},
        {"x \x83\x5c", AUTO_START_NO_CHOICE, 0, "\x83\x5c"},
        {"x " + dir65, AUTO_START_NO_CHOICE, 0, dir65.c_str()},
        {"x " + dir66 + " -n", AUTO_START_NO_CHOICE, 0, nullptr}, // too long: not taken, walk ends
    };
    for (const Case& c : cases) {
        // The options live in globals, so each case resets them, or an earlier "-n" would carry
        // over. The marker in msgBuf shows that a line without a destination leaves the buffer
        // alone.
        autoStart = AUTO_START_NO_CHOICE;
        keepNewer = 0;
        dirFromCmdLine = 0;
        lstrcpy(ctx->msgBuf, "untouched");
        char** tokens = nullptr;
        u16 count = SplitCommandLine(c.line.c_str(), &tokens);
        ReadCommandLineOptions(tokens, count);
        FreeTokens(tokens, count);
        EXPECT_EQ(autoStart, c.autoStart) << "[" << c.line << "]";
        EXPECT_EQ(keepNewer, c.keepNewer) << "[" << c.line << "]";
        EXPECT_EQ(dirFromCmdLine, c.dest != nullptr ? 1 : 0) << "[" << c.line << "]";
        EXPECT_STREQ(ctx->msgBuf, c.dest != nullptr ? c.dest : "untouched") << "[" << c.line << "]";
    }
}

} // namespace
