// Comparisons of absolute host paths, by their components.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

namespace host {

// True when path is dir or lies below it ("/a/bc" is not below "/a/b"); nothing is below an
// empty dir.
inline bool IsAtOrBelow(const std::string& path, const std::string& dir) {
    if (dir.empty()) {
        return false;
    }
    if (dir == "/") {
        return !path.empty() && path[0] == '/';
    }
    return path.size() >= dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           (path.size() == dir.size() || path[dir.size()] == '/');
}

// The path with every symbolic link, "." and ".." resolved; empty when it does not exist.
inline std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

} // namespace host
