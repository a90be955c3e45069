// The DOS services themselves, one function per int 21h service, as int21.h describes them. The
// Int21 entry points (dos/traced_calls.cpp) call these and tell the host messages what failed
// and why; the services only do the work.
#pragma once

#include <cstdint>

struct DosFindData;

namespace host::dos::service {

uint16_t Open(const char* path, uint8_t mode, uint16_t* handle);
uint16_t Create(const char* path, uint16_t attributes, uint16_t* handle);
uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
uint16_t Seek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t* position);
uint16_t Close(uint16_t handle);
uint16_t GetAttributes(const char* path, uint16_t* attributes);
uint16_t SetAttributes(const char* path, uint16_t attributes);
uint16_t GetFileTime(uint16_t handle, uint16_t* date, uint16_t* time);
uint16_t SetFileTime(uint16_t handle, uint16_t date, uint16_t time);
uint16_t MakeDir(const char* path);
uint16_t Delete(const char* path);
uint8_t GetCurrentDrive();
uint16_t SetCurrentDrive(uint8_t drive);
uint16_t GetCurrentDirectory(uint8_t drive, char* buffer64);
uint16_t ChangeDirectory(const char* path);
uint16_t FindFirst(const char* pattern, uint16_t attributes, DosFindData* data);
uint16_t FindNext(DosFindData* data);

} // namespace host::dos::service
