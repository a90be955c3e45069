// The two passes over the archive.
#pragma once

#include "base/context.h"

constexpr u16 PASS_SCAN = 1;
constexpr u16 PASS_EXTRACT = 0;

// Opens the program's file and moves to the first member header (behind the check word when
// the configuration has one); 0 after a reported error.
u16 OpenArchive();
// Decodes the current member's data from the archive position into the sink (DecodeMemberData),
// with the pass's failed flag cleared first.
DecodeStatus DecodeCurrentMember();
// After a member's decoding stopped (nothing for DECODE_OK): its box, then the end of the task
// with exit code 1 through AbortExtraction; unattended, the partial file is deleted instead and
// the pass goes on.
void EndFailedDecode(DecodeStatus status);

// How one member of the extract pass ended: written, or kept (an existing file, the notice);
// failed on its own (its box shown, its file gone; the pass may go on behind its data); or
// the pass cannot go on.
enum MemberStep : u8 { STEP_DONE, STEP_KEPT, STEP_FAILED, STEP_STOP };
// The extract pass's part of the member whose header was just read. A member whose decoding
// fails ends the task, unless the run is unattended.
MemberStep ExtractMember();

// Given the notice text before the Yes/No box shows it; null in the dialog run.
using NoticeHook = void (*)(const char* text);
extern NoticeHook noticeHook;
// 1 while batch mode runs the passes: a member whose decoding fails has failed, and the task goes
// on; 0 in the dialog run.
extern u16 unattended;
// Runs one pass with owner as the owner of its boxes; 1 when nothing failed, else 0.
u16 ProcessArchive(HWND owner, u16 pass);
