// The command after a clean extraction: the program word and the parameter text of runCommand
// go to the shell, with the destination as the working directory.
#include "engine/run_command.h"

namespace {

constexpr u16 RUN_COMMAND_SIZE = sizeof(SfxConfig::runCommand);

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The command is read only inside its own 127 bytes: a block whose runCommand lacks its
// terminator is taken as ending there (its parameter text is then copied, terminated, into
// msgBuf behind the program word).
void RunAfterCommand() {
    const char* command = ctx->config.runCommand;
    u16 length = 0;
    while (length < RUN_COMMAND_SIZE && command[length] != '\0') {
        ++length;
    }
    u16 at = 0;
    while (at < length && IsBlankOrTab(command[at])) {
        ++at;
    }
    u16 word = 0;
    while (at < length && !IsBlankOrTab(command[at])) {
        ctx->msgBuf[word++] = command[at++];
    }
    ctx->msgBuf[word] = '\0';
    while (at < length && IsBlankOrTab(command[at])) {
        ++at;
    }
    const char* params = nullptr;
    if (at < length) {
        if (length < RUN_COMMAND_SIZE) {
            params = command + at;
        } else {
            char* copy = ctx->msgBuf + word + 1;
            u16 count = 0;
            while (at < length) {
                copy[count++] = command[at++];
            }
            copy[count] = '\0';
            params = copy;
        }
    }
    ShellExecute(ctx->hwndOwner, nullptr, ctx->msgBuf, params, ctx->destDir, SW_SHOW);
}
