// The one state record of a run, the configuration block it carries, and the few settings that
// live outside it. Every function reaches the record through the process-wide pointer `ctx`.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "image_format.h"
#include "platform/files.h"
#include "platform/types.h"
#include "win16.h"

static_assert(std::endian::native == std::endian::little,
              "the configuration block and member headers are read in place as little-endian");

// Where the configuration block lies and what its flag bits mean: the image format's facts.
constexpr u32 SFX_CONFIG_OFFSET = image_format::CONFIG_OFFSET;
constexpr u16 SFX_CONFIG_SIZE = image_format::CONFIG_SIZE;
using image_format::SFX_AUTO_START;
using image_format::SFX_CHECK_WORD;
using image_format::SFX_OVERWRITE_ALL;

constexpr u32 WINDOW_SIZE = 65536;
constexpr u16 HALF_WINDOW = 32768;
constexpr u16 IN_BUF_SIZE = 4096;
// inPos when the input buffer is empty: every value from IN_BUF_SIZE on means so, and this one
// is what a member's decoding starts from, so that its first byte is read from the file.
constexpr u16 IN_BUF_EMPTY = 0xFFFF;
constexpr u16 MSG_BUF_SIZE = 1024;
constexpr u16 HEADER_BUF_SIZE = 257;
constexpr u16 ARCHIVE_PATH_SIZE = 128;
constexpr u16 OUT_PATH_SIZE = 194;
constexpr u16 DEST_DIR_SIZE = 66;

constexpr u16 LITLEN_SYMBOLS = image_format::LITLEN_SYMBOLS;
constexpr u16 CLEN_SYMBOLS = 19;
constexpr u16 TREE_NODES = 1019; // 510 symbols plus at most 509 inner nodes of a complete code
constexpr u16 LITLEN_TABLE_BITS = 12;
constexpr u16 SMALL_TABLE_BITS = 8;
constexpr u16 MAX_CODE_LENGTH = 16;

// Where a decoded block goes when no file is open.
enum SinkMode : u8 {
    SINK_DISCARD,    // dropped
    SINK_NOTICE,     // the notice text, into msgBuf
    SINK_CHECK_ONLY, // folded into crc and dropped: a member that is a directory
    SINK_TEST,       // the same, with progress reported as for a file: batch mode's test
};

// Why a member's decoding stopped early; DECODE_OK when it ran to the member's end.
enum DecodeStatus : u8 { DECODE_OK, DECODE_READ_FAILED, DECODE_BAD_TABLE, DECODE_WRITE_FAILED };

#pragma pack(push, 1)
// The configuration block, read verbatim from offset 512 of the program's own file.
struct SfxConfig {
    u32 archiveOffset;
    char caption[image_format::CAPTION_ROOM];
    char dirLabel[image_format::DIR_LABEL_ROOM];
    char defaultDir[image_format::DEFAULT_DIR_ROOM];
    char runCommand[image_format::RUN_COMMAND_ROOM];
    u8 flags;
    u8 attrMode;
};
#pragma pack(pop)
// The record's view of the block must be the format's layout, field by field.
static_assert(sizeof(SfxConfig) == SFX_CONFIG_SIZE);
static_assert(offsetof(SfxConfig, archiveOffset) == image_format::CFG_ARCHIVE_OFFSET);
static_assert(offsetof(SfxConfig, caption) == image_format::CFG_CAPTION);
static_assert(offsetof(SfxConfig, dirLabel) == image_format::CFG_DIR_LABEL);
static_assert(offsetof(SfxConfig, defaultDir) == image_format::CFG_DEFAULT_DIR);
static_assert(offsetof(SfxConfig, runCommand) == image_format::CFG_RUN_COMMAND);
static_assert(offsetof(SfxConfig, flags) == image_format::CFG_FLAGS);
static_assert(offsetof(SfxConfig, attrMode) == image_format::CFG_ATTR_MODE);

// Every buffer, table, path, counter, handle and flag of a run. Zero at the start, except the two
// file handles, which hold NO_FILE whenever no such file is open. The comment after each field
// says what it holds and which part of the program writes it (startup, engine, decode, ui);
// everything else only reads it.
struct SfxContext {
    // Bit input (decode): the position in inBuf and what is left of the member.
    u16 inPos;           // next byte of inBuf; IN_BUF_SIZE or more: empty (IN_BUF_EMPTY to start)
    u32 origSize;        // unpacked size of the member being decoded, from its header (decode)
    u32 packedLeft;      // packed bytes of the member not yet taken by the bit input (decode)
    u32 outCount;        // bytes produced so far for the member, saturated at 2^32 - 1 (decode)
    u16 winPos;          // next write position in the window, wraps at 65536 (decode)
    u16 failed;          // 1 once anything in the current pass failed (engine, base/errors)
    u32 archiveLength;   // length of the program's own file, taken when a pass opens it (engine)
    u16 cancelRequested; // Close pressed while extracting (ui); the progress report acts on it
    u16 extracting;      // the extract pass has started from the main dialog (ui)
    HWND hwndOwner;      // owner of boxes, target of dialog updates; 0 in the scan pass (engine)
    i16 archiveFile;     // handle of the program's own file, NO_FILE when closed (engine)
    i16 outFile;         // handle of the member's output file, NO_FILE when none (engine)
    // CRC-16 of the member (decode/crc_sink).
    u16 crcTable[256]; // the byte table of CRC_POLYNOMIAL, built when a pass starts
    u16 crc;           // CRC of the member's bytes emitted so far
    u16 headerCrc;     // the CRC the member's header promises (engine, on reading the header)
    // Block decoding (decode): the current block's codes.
    u16 blockLeft;             // symbols left in the current block; 0 also before the first header
    u16 left[TREE_NODES];      // tree nodes below the lookup tables: the 0 branch of each node
    u16 right[TREE_NODES];     // and its 1 branch; both trees share the node numbers above nchar
    u16 charTable[4096];       // literal/length lookup, LITLEN_TABLE_BITS of look-ahead
    u16 ptTable[256];          // position (and code-length) lookup, SMALL_TABLE_BITS of look-ahead
    u16 np;                    // position symbols of the member's method (decode, per member)
    u16 pbit;                  // width of the position code's count field
    u16 storedCheck;           // the archive's check word, read when SFX_CHECK_WORD is set (engine)
    u16 bitBuf;                // the next 16 bits of the stream (decode/bit_input.h)
    u8 subBitBuf;              // the byte being shifted in, its unused bits at the top
    u8 bitCount;               // unused bits left in subBitBuf, 0 to 8
    SinkMode toMemory;         // where blocks go while outFile is NO_FILE (engine)
    DecodeStatus decodeStatus; // why the member's decoding stopped, DECODE_OK to the end (decode)
    u8 failureKind;            // the FailureKind of the last error box (base/errors)
    u32 memberIndex;  // the member whose header was read last, counted from 0 per pass (engine)
    u32 failedMember; // memberIndex when the last error box was shown (base/errors)
    u32 dataStart;    // archive position of the current member's data (engine)
    SfxConfig config; // the configuration block, read once by start-up
    u8 header[HEADER_BUF_SIZE]; // the current member header as read (engine); base/member_fields.h
    HGLOBAL windowHandle;       // the window's global block (CreateRecord)
    u8* window;                 // the 64 KiB sliding window, locked for the whole run
    u8 charLen[LITLEN_SYMBOLS]; // code lengths of the literal/length code (decode)
    u8 ptLen[128];              // code lengths of the position and code-length codes (decode)
    char archivePath[ARCHIVE_PATH_SIZE]; // DOS path of the program's own file (startup)
    char outPath[OUT_PATH_SIZE]; // DOS path of the member's output; the browser's choice (ui)
    char destDir[DEST_DIR_SIZE]; // the destination the user accepted in the main dialog (ui)
    u8 inBuf[IN_BUF_SIZE];       // packed bytes read ahead from the archive (decode)
    // The scratch text of the run. Only these hand-overs rely on what it holds:
    // - the destination from the command line, from start-up's walk to LoadConfig (startup);
    // - the notice text, from the decoder's sink to the scan pass's Yes/No box (decode, engine);
    // - the text of an error box or of the overwrite question, from wsprintf to MessageBox
    //   (base/errors, engine/member_output);
    // - the shortened output path shown in the main dialog (engine/member_output);
    // - the percentage text "ExtractN%" of the progress report (ui/progress);
    // - the file buffer of the directory browser's common dialog (ui/browser);
    // - the program word (and, for a full runCommand, the parameters) of the command after
    //   extraction (engine/run_command).
    char msgBuf[MSG_BUF_SIZE];
};
static_assert(sizeof(SfxContext) < 65536, "the record is one global block of at most 64 KiB");

// The one reference to the record, set once by start-up.
extern SfxContext* ctx;

// Process-wide settings outside the record; all zero when the program starts.
extern HINSTANCE hInstance;
extern HICON hIcon;
extern u16 autoStart;
extern u16 dirFromCmdLine;
extern u16 overwriteAll;
extern u16 keepNewer;
extern u16 checkXor;

// Sets the process-wide settings above back to zero, as the program finds them when it starts;
// for drivers that run the program's parts more than once in one process.
void ClearSettings();

// Allocates the record and the 64 KiB window (both zero-filled and locked), sets ctx and marks
// both file handles closed; 0 with nothing left allocated (and ctx null) when either cannot be
// had. Start-up does this once per run; test and fuzz set-ups do the same through it.
u16 CreateRecord();
// Releases the window and then the record, and clears ctx; nothing happens when ctx is null.
void ReleaseRecord();

// Zero-filled, moveable global memory, locked at once; null when it cannot be had.
void* AllocBlock(u16 size);
// Unlocks and frees a block from AllocBlock; a null pointer or an unknown block is ignored.
void FreeBlock(void* block);
