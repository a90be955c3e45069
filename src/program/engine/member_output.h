// Turning a member into its file or directory, before and after its decoding.
#pragma once

#include "base/context.h"
#include "base/messages.h"

enum OutputDecision : u8 { OUTPUT_EXTRACT, OUTPUT_SKIP, OUTPUT_STOP };
enum OverwriteAnswer : u8 { OVERWRITE_YES, OVERWRITE_NO, OVERWRITE_CANCEL };

// Builds outPath from the member's name under destDir (expanding the name in place); 0 when the
// path cannot be formed whole.
u16 BuildOutputPath();
// Composes outPath, shows it, makes its directories, settles an existing file and creates the
// output file (none for a directory member).
OutputDecision OpenMemberOutput();
// 1 for a member of an ordinary method that carries the directory attribute (archives of other
// systems mark directories so): it becomes a directory, since DOS gives no file that attribute.
u16 IsDirectoryByAttribute();
// After such a member's data was decoded: its CRC verdict (nothing was written); 1 when it
// matches, 0 after a reported CRC error.
u16 CheckDirectoryMember();
// What becomes of the file already at outPath.
OverwriteAnswer DecideOverwrite();
// The DOS stamp of an existing file; 0 when it cannot be opened.
u16 ReadFileStamp(const char* path, u16* date, u16* time);
// Called with a member's file closed when it failed its CRC, just before it is deleted; null in
// the dialog run (batch mode keeps a copy of the broken output when asked to).
using FailedOutputHook = void (*)();
extern FailedOutputHook failedOutputHook;
// 1: an existing file stays without a question (batch mode's default); 0 in the dialog run.
extern u16 keepExisting;

// Stamps, closes and checks the output file; 1 on success, 0 after a reported failure (the file
// has been deleted).
u16 CloseMemberOutput();
