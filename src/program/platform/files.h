// File services. Each returns at once and shows nothing: 0 for success, else the DOS error code
// (or 0xFFFF where a service has no code of its own). Handles are DOS handles; -1 is none.
#pragma once

#include "platform/types.h"

// The handle of no file: what a failed open leaves, and what a closed handle field holds.
constexpr i16 NO_FILE = -1;

constexpr u16 DOS_FAILURE = 0xFFFF;
constexpr u8 DOS_READ_DENY_WRITE = 0x20; // the only open mode the program uses
constexpr u8 SEEK_FROM_START = 0;
constexpr u8 SEEK_FROM_CURRENT = 1;
constexpr u8 SEEK_FROM_END = 2;
constexpr u16 ATTR_DIRECTORY = 0x10;
constexpr u16 ATTR_ARCHIVE = 0x20;

u16 DosOpen(const char* path, u8 mode, i16* handle);
u16 DosCreate(const char* path, u16 attributes, i16* handle);
// *done: bytes read, fewer than count at the end of the file.
u16 DosRead(i16 handle, void* buffer, u16 count, u16* done);
// *done: bytes written; a short count is a failure to the caller.
u16 DosWrite(i16 handle, const void* buffer, u16 count, u16* done);
// *position: the new position. DOS_FAILURE on failure.
u16 DosSeek(i16 handle, i32 offset, u8 origin, u32* position);
// The length of an open file; its position is left unchanged. DOS_FAILURE on failure.
u16 DosFileLength(i16 handle, u32* length);
u16 DosClose(i16 handle);
// Success means that the name exists.
u16 DosGetAttributes(const char* path, u16* attributes);
u16 DosSetAttributes(const char* path, u16 attributes);
u16 DosGetFileTime(i16 handle, u16* date, u16* time);
// The stamp set just before DosClose survives the close.
u16 DosSetFileTime(i16 handle, u16 date, u16 time);
// DOS_FAILURE on failure, also when the name exists.
u16 DosMakeDir(const char* path);
// "D:\PATH" of the current drive and directory ("D:\" at the root). Writes nothing and fails
// when the text would not fit size bytes with its terminator.
u16 GetCurrentDir(char* buffer, u16 size);
