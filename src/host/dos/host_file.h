// Reading host files whole, through the descriptor calls (no iostreams, whose start-up touches
// the C++ locale machinery in every run).
#pragma once

#include <cstddef>
#include <string>

namespace host {

// Everything left to read on a descriptor; false on a read error (contents then holds what was
// read before it).
bool ReadAll(int fd, std::string* contents);
// The whole contents of a host file; false when it cannot be opened or read.
bool ReadHostFile(const std::string& path, std::string* contents);
// Up to size bytes from the start of a host file: how many were read, -1 when it cannot be
// opened or read.
long ReadHostFileStart(const std::string& path, char* buffer, size_t size);

} // namespace host
