// WINMAIN: one copy at a time, the record and the window, the command line, the configuration,
// the scan pass, the proposed destination and the main dialog.
#include "startup/winmain.h"

#include "engine/archive_pass.h"
#include "engine/config.h"
#include "paths/dir_variables.h"
#include "platform/files.h"
#include "program.h"
#include "startup/command_line.h"
#include "ui/main_dialog.h"

static const char OUT_OF_MEMORY_TEXT[] = "Not Enough Memory.";

static void ShowOutOfMemory() {
    MessageBox(0, OUT_OF_MEMORY_TEXT, DEFAULT_CAPTION, MB_OK | MB_ICONHAND);
}

void ReadCommandLineOptions(char** tokens, u16 count) {
    for (u16 i = 0; i < count; ++i) {
        const char* token = tokens[i];
        if (token[0] == '-') {
            char option = token[1];
            if (option == 'n' || option == 'N') {
                autoStart = token[2] == '-' ? AUTO_START_OFF : AUTO_START_ON;
            } else if (option == 'c') {
                keepNewer = token[2] == '-' ? 1 : 0;
            }
            continue;
        }
        if (i == 0) {
            continue; // the first plain token is never the destination
        }
        if (lstrlen(token) < static_cast<i16>(sizeof ctx->config.defaultDir)) {
            dirFromCmdLine = 1;
            lstrcpy(ctx->msgBuf, token);
        }
        return;
    }
}

void ReadSettings() {
    GetModuleFileName(hInstance, ctx->archivePath, sizeof ctx->archivePath);
    LoadConfig();
    overwriteAll = (ctx->config.flags & SFX_OVERWRITE_ALL) != 0 ? 1 : 0;
    if (autoStart == AUTO_START_ON) {
        autoStart = 1;
    } else if (autoStart == AUTO_START_OFF) {
        autoStart = 0;
    } else {
        autoStart = (ctx->config.flags & SFX_AUTO_START) != 0 ? 1 : 0;
    }
}

// An expansion that would not fit leaves the directory as it was.
void ProposeDestination() {
    ExpandDirVariable(ctx->config.defaultDir, sizeof ctx->config.defaultDir, "");
    if (ctx->config.defaultDir[0] == '\0') {
        GetCurrentDir(ctx->config.defaultDir, DEST_DIR_SIZE);
    }
}

int16_t WINMAIN(HINSTANCE instance, HINSTANCE previousInstance, LPSTR cmdLine, int16_t) {
    // A second copy ends silently.
    if (previousInstance != 0) {
        return 0;
    }
    hInstance = instance;

    // The record, then the window; without either there is nothing to run on.
    if (CreateRecord() == 0) {
        ShowOutOfMemory();
        return 0;
    }

    // The command line: its options and a destination.
    char** tokens = nullptr;
    u16 count = SplitCommandLine(cmdLine != nullptr ? cmdLine : "", &tokens);
    dirFromCmdLine = 0;
    autoStart = AUTO_START_NO_CHOICE;
    ReadCommandLineOptions(tokens, count);
    FreeTokens(tokens, count);

    ReadSettings();

    // The scan pass, before any window exists; a failure or a declined notice ends the run.
    if (ProcessArchive(0, PASS_SCAN) == 0) {
        ReleaseRecord();
        return 0;
    }

    ProposeDestination();

    // The main dialog; extraction happens inside it.
    FARPROC dialogProc = MakeProcInstance(reinterpret_cast<FARPROC>(SfxDlgProc), hInstance);
    int16_t result = DialogBox(hInstance, MAIN_DIALOG_TEMPLATE, 0, reinterpret_cast<DLGPROC>(dialogProc));
    FreeProcInstance(dialogProc);

    // Release, and return the dialog's result.
    ReleaseRecord();
    return result;
}
