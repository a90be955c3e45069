// File services: thin over the machine's DOS functions. They return at once and show nothing;
// callers report. A failed open or create leaves the handle at -1.
#include "platform/files.h"

#include "int21.h"
#include "win16.h"

namespace {

constexpr u16 DOS_DIR_BUFFER = 64; // what function 47h writes at most

} // namespace

u16 DosOpen(const char* path, u8 mode, i16* handle) {
    u16 dosHandle = 0;
    u16 error = Int21Open(path, mode, &dosHandle);
    *handle = error == 0 ? static_cast<i16>(dosHandle) : NO_FILE;
    return error;
}

u16 DosCreate(const char* path, u16 attributes, i16* handle) {
    u16 dosHandle = 0;
    u16 error = Int21Create(path, attributes, &dosHandle);
    *handle = error == 0 ? static_cast<i16>(dosHandle) : NO_FILE;
    return error;
}

u16 DosRead(i16 handle, void* buffer, u16 count, u16* done) {
    return Int21Read(static_cast<u16>(handle), buffer, count, done);
}

u16 DosWrite(i16 handle, const void* buffer, u16 count, u16* done) {
    return Int21Write(static_cast<u16>(handle), buffer, count, done);
}

u16 DosSeek(i16 handle, i32 offset, u8 origin, u32* position) {
    return Int21Seek(static_cast<u16>(handle), offset, origin, position) == 0 ? 0 : DOS_FAILURE;
}

// The length is the position of the end; the old position is restored afterwards.
u16 DosFileLength(i16 handle, u32* length) {
    u32 here = 0;
    u32 end = 0;
    u16 dosHandle = static_cast<u16>(handle);
    if (Int21Seek(dosHandle, 0, SEEK_FROM_CURRENT, &here) != 0 ||
        Int21Seek(dosHandle, 0, SEEK_FROM_END, &end) != 0 ||
        Int21Seek(dosHandle, static_cast<i32>(here), SEEK_FROM_START, &here) != 0) {
        return DOS_FAILURE;
    }
    *length = end;
    return 0;
}

u16 DosClose(i16 handle) {
    return Int21Close(static_cast<u16>(handle));
}

u16 DosGetAttributes(const char* path, u16* attributes) {
    return Int21GetAttributes(path, attributes);
}

u16 DosSetAttributes(const char* path, u16 attributes) {
    return Int21SetAttributes(path, attributes);
}

u16 DosGetFileTime(i16 handle, u16* date, u16* time) {
    return Int21GetFileTime(static_cast<u16>(handle), date, time);
}

u16 DosSetFileTime(i16 handle, u16 date, u16 time) {
    return Int21SetFileTime(static_cast<u16>(handle), date, time);
}

u16 DosMakeDir(const char* path) {
    return Int21MakeDir(path) == 0 ? 0 : DOS_FAILURE;
}

// "X:\" and the directory: written only when it fits size bytes with its terminator.
u16 GetCurrentDir(char* buffer, u16 size) {
    char directory[DOS_DIR_BUFFER];
    u8 drive = Int21GetCurrentDrive();
    u16 error = Int21GetCurrentDirectory(0, directory);
    if (error != 0) {
        return error;
    }
    u16 length = static_cast<u16>(3 + lstrlen(directory));
    if (length >= size) {
        return DOS_FAILURE;
    }
    buffer[0] = static_cast<char>('A' + drive);
    buffer[1] = ':';
    buffer[2] = '\\';
    lstrcpy(buffer + 3, directory);
    return 0;
}
