// The kernel's openat2 interface as the machine's folder walk uses it. The page's C library has
// no such call: syscall (platform_calls.cpp) answers ENOSYS, and the walk goes one component at a
// time, as on a kernel without it.
#pragma once

#include <cstdint>

struct open_how {
    uint64_t flags;
    uint64_t mode;
    uint64_t resolve;
};

#define RESOLVE_NO_XDEV 0x01
#define RESOLVE_NO_MAGICLINKS 0x02
#define RESOLVE_NO_SYMLINKS 0x04
#define RESOLVE_BENEATH 0x08

#ifndef SYS_openat2
#define SYS_openat2 437
#endif

extern "C" long syscall(long number, ...);
