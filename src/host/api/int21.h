// The DOS services of the machine (int 21h), one function per service. Each returns at once:
// 0 (or a result) on success and a DOS error code on failure; none of them ever reports to the
// user. Paths are NUL-terminated bytes in the ANSI code page; '\' and '/' both separate.
#pragma once

#include <cstdint>

// DOS error codes the machine returns.
constexpr uint16_t DOSERR_INVALID_FUNCTION = 1;
constexpr uint16_t DOSERR_FILE_NOT_FOUND = 2;
constexpr uint16_t DOSERR_PATH_NOT_FOUND = 3;
constexpr uint16_t DOSERR_TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t DOSERR_ACCESS_DENIED = 5;
constexpr uint16_t DOSERR_INVALID_HANDLE = 6;
constexpr uint16_t DOSERR_INVALID_DRIVE = 15;
constexpr uint16_t DOSERR_WRITE_FAULT = 29;
constexpr uint16_t DOSERR_SHARING_VIOLATION = 32;
constexpr uint16_t DOSERR_READ_FAULT = 30;
constexpr uint16_t DOSERR_DISK_FULL = 39; // reported for a full disk or a file-size limit
constexpr uint16_t DOSERR_FILE_EXISTS = 80;

// Open modes (AL of function 3Dh): access in bits 0-2, sharing in bits 4-6.
constexpr uint8_t DOS_OPEN_READ = 0x00;
constexpr uint8_t DOS_OPEN_WRITE = 0x01;
constexpr uint8_t DOS_OPEN_READWRITE = 0x02;
constexpr uint8_t DOS_SHARE_DENY_ALL = 0x10;
constexpr uint8_t DOS_SHARE_DENY_WRITE = 0x20;
constexpr uint8_t DOS_SHARE_MASK = 0x70;

// Attribute bits.
constexpr uint16_t DOS_ATTR_READONLY = 0x01;
constexpr uint16_t DOS_ATTR_HIDDEN = 0x02;
constexpr uint16_t DOS_ATTR_SYSTEM = 0x04;
constexpr uint16_t DOS_ATTR_VOLUME = 0x08;
constexpr uint16_t DOS_ATTR_DIRECTORY = 0x10;
constexpr uint16_t DOS_ATTR_ARCHIVE = 0x20;

// 3Dh: opens an existing file (never a directory); the handle goes to *handle.
uint16_t Int21Open(const char* path, uint8_t mode, uint16_t* handle);
// 3Ch: creates or truncates a file with the attributes; the handle is open for writing even when
// the read-only attribute is given. Fails with access denied over a read-only file or a
// directory, and on a read-only drive.
uint16_t Int21Create(const char* path, uint16_t attributes, uint16_t* handle);
// 3Fh: reads up to count bytes; *done receives the count read (fewer at the end of the file).
uint16_t Int21Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
// 40h: writes count bytes; *done receives the count written (fewer when the disk is full).
uint16_t Int21Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
// 42h: moves the file position (origin 0 start, 1 current, 2 end); the new position goes to
// *position. Positions past the end are allowed; a negative result fails.
uint16_t Int21Seek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position);
// 3Eh: closes the handle.
uint16_t Int21Close(uint16_t handle);
// 43h AL=0: the attributes of a file or directory; failure means nothing of that name exists.
uint16_t Int21GetAttributes(const char* path, uint16_t* attributes);
// 43h AL=1: sets the attributes of a file (the directory and volume bits cannot be set).
uint16_t Int21SetAttributes(const char* path, uint16_t attributes);
// 57h AL=0: the DOS date and time of an open file, local time.
uint16_t Int21GetFileTime(uint16_t handle, uint16_t* date, uint16_t* time);
// 57h AL=1: sets the DOS date and time of an open file; the stamp survives the close.
uint16_t Int21SetFileTime(uint16_t handle, uint16_t date, uint16_t time);
// 39h: makes a directory; fails when the name exists.
uint16_t Int21MakeDir(const char* path);
// 41h: deletes a file.
uint16_t Int21Delete(const char* path);
// 19h: the current drive, 0 for A:.
uint8_t Int21GetCurrentDrive();
// 0Eh: selects the current drive (0 for A:); fails for a drive that is not mounted.
uint16_t Int21SetCurrentDrive(uint8_t drive);
// 47h: the current directory of a drive (0 current, 1 A:, ...) without drive and leading '\',
// written into a 64-byte buffer.
uint16_t Int21GetCurrentDirectory(uint8_t drive, char* buffer64);
// 3Bh: changes the current directory of the drive the path names.
uint16_t Int21ChangeDirectory(const char* path);
// The disk transfer area of a directory search, as DOS lays it out.
struct DosFindData {
    uint8_t reserved[21]; // the machine's search state
    uint8_t attributes;
    uint16_t time;
    uint16_t date;
    uint32_t size;
    char name[13]; // a DOS name (8.3, ANSI) that resolves back to the entry
};
// 4Eh: the first entry matching the pattern (wildcards '*' and '?' in the last component);
// attributes DOS_ATTR_DIRECTORY include directories. "." and ".." are listed except at a root.
uint16_t Int21FindFirst(const char* pattern, uint16_t attributes, DosFindData* data);
// 4Fh: the next entry of the same search; DOSERR_FILE_NOT_FOUND (18 "no more files") at the end.
uint16_t Int21FindNext(DosFindData* data);
constexpr uint16_t DOSERR_NO_MORE_FILES = 18;

// 4Ch: ends the task with the exit code; the machine's exit hooks run first.
[[noreturn]] void Int21Exit(uint8_t code);
