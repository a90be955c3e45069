// What the web edition's C library and C++ library (Emscripten's) lack of what the machine calls,
// supplied in this one header, which the web build puts before every source file. Each piece is
// used only when the library has none of its own.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
// The buffer is left uninitialised, as the standard's function leaves it.
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t count) {
    return unique_ptr<T>(new remove_extent_t<T>[count]);
}
template <class T>
requires is_unbounded_array_v<T> shared_ptr<T> make_shared_for_overwrite(size_t count) {
    return shared_ptr<T>(new remove_extent_t<T>[count], default_delete<T>());
}
} // namespace std
#endif

#if !defined(__GLIBC__)
#include <csignal>
// The signal's name without "SIG", for the two a page can be stopped by; null for the others.
inline const char* sigabbrev_np(int signal) {
    return signal == SIGTERM  ? "TERM"
           : signal == SIGHUP ? "HUP"
           : signal == SIGINT ? "INT"
                              : nullptr;
}
#endif

#if !defined(__GLIBC__) && !defined(RENAME_NOREPLACE)
// renameat2 with the two flags the write path asks for (platform_calls.cpp): NOREPLACE refuses
// an existing name (one run at a time per page, so the test and the rename cannot be raced);
// EXCHANGE answers EINVAL, as a file system without it does, and the caller falls back.
#define RENAME_NOREPLACE 1
#define RENAME_EXCHANGE 2
extern "C" int renameat2(int oldDirFd, const char* oldPath, int newDirFd, const char* newPath,
                         unsigned int flags);
#endif
