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

struct SfxContext {
    u16 inPos;           // next byte of inBuf; 4096 or more: empty
    u32 origSize;        // uncompressed size of the member being decoded
    u32 packedLeft;      // packed bytes of the member not yet taken by the bit input
    u32 outCount;        // bytes produced so far for the member
    u16 winPos;          // next write position in the window, wraps at 65536
    u16 failed;          // 1 once anything in the current pass failed
    u32 archiveLength;   // length of the program's own file
    u16 cancelRequested; // Close pressed while extracting
    u16 extracting;      // the extract pass has started
    HWND hwndOwner;      // owner of boxes, target of dialog updates; 0 in the scan pass
    i16 archiveFile;     // handle of the program's own file, -1 when closed
    i16 outFile;         // handle of the member's output file, -1 when none
    u16 crcTable[256];
    u16 crc;
    u16 headerCrc;
    u16 blockLeft;
    u16 left[TREE_NODES];
    u16 right[TREE_NODES];
    u16 charTable[4096];
    u16 ptTable[256];
    u16 np;
    u16 pbit;
    u16 storedCheck;
    u16 bitBuf;
    u8 subBitBuf;
    u8 bitCount;
    u8 toMemory;
    SfxConfig config;
    u8 header[HEADER_BUF_SIZE];
    HGLOBAL windowHandle;
    u8* window;
    u8 charLen[LITLEN_SYMBOLS];
    u8 ptLen[128];
    char archivePath[ARCHIVE_PATH_SIZE];
    char outPath[OUT_PATH_SIZE];
    char destDir[DEST_DIR_SIZE];
    u8 inBuf[IN_BUF_SIZE];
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
u16 AllocContext();
// Releases the window and then the record, and clears ctx; nothing happens when ctx is null.
void ReleaseContext();

// Zero-filled, moveable global memory, locked at once; null when it cannot be had.
void* AllocBlock(u16 size);
// Unlocks and frees a block from AllocBlock; a null pointer or an unknown block is ignored.
void FreeBlock(void* block);
