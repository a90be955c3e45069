/*
 * Gathers appended bytes in memory and writes them in blocks to a temporary file, which a final
 * rename puts in place. The output is the first written_ bytes on disk followed by pending_, so
 * patching and truncating first check on which side of that border an offset falls. Destruction
 * before Commit discards the file.
 */
#include "output_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "build_error.h"

namespace qbuild {
namespace fs = std::filesystem;
namespace {

// Bytes gathered before one write.
constexpr size_t WRITE_BUFFER = size_t{1} << 20;

bool WriteAll(int fd, const uint8_t* data, size_t size, uint64_t at) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A zero return sets no errno, yet callers pass errno to Fail, so one is supplied.
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

OutputFile::OutputFile(fs::path path) : path_(std::move(path)) {
    const fs::path dir = path_.parent_path().empty() ? fs::path(".") : path_.parent_path();
    // It shares the target's directory because rename cannot cross file systems.
    temp_ = (dir / ("." + path_.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        Fail(errno);
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(temp_.c_str());
    }
}

void OutputFile::Fail(int err) const {
    throw BuildError(EXIT_OUTPUT, "cannot write '" + path_.string() + "': " + std::strerror(err));
}

void OutputFile::Flush() {
    if (!WriteAll(fd_, pending_.data(), pending_.size(), written_)) {
        Fail(errno);
    }
    written_ += pending_.size();
    pending_.clear();
}

void OutputFile::Write(std::span<const uint8_t> bytes) {
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= WRITE_BUFFER) {
        Flush();
    }
}

void OutputFile::WriteAt(uint64_t at, std::span<const uint8_t> bytes) {
    // The border is written_: with 1048576 bytes on disk, offset 1048580 is pending_[4]. The range
    // must end within Size(), as this copy does not grow the buffer.
    if (at >= written_) {
        std::memcpy(pending_.data() + (at - written_), bytes.data(), bytes.size());
        return;
    }
    Flush();
    if (!WriteAll(fd_, bytes.data(), bytes.size(), at)) {
        Fail(errno);
    }
}

void OutputFile::TruncateTo(uint64_t size) {
    if (size >= written_) {
        pending_.resize(static_cast<size_t>(size - written_));
        return;
    }
    // The cut lies inside the file, so everything pending is beyond it.
    pending_.clear();
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        Fail(errno);
    }
    written_ = size;
}

void OutputFile::Commit() {
    Flush();
    // mkstemp makes the file private; give it the usual mode of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
    const int fd = fd_;
    // From here the destructor does nothing, so each failure below removes the temporary file
    // itself, saving errno before unlink can change it.
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        Fail(err);
    }
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp_.c_str());
        Fail(err);
    }
}

} // namespace qbuild
