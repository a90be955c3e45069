/*
 * Copies one unbroken byte range of an image into a file, still packed. ExportLzh takes the range
 * from a listing run, so whatever lies between two members goes along too. ReadRange then loads it
 * whole into memory, and WriteWhole puts it on disk with the end mark added. The output path is
 * not touched until both the listing and the read have succeeded.
 */
#include "launcher/batch_export.h"

#include "base/terminal_text.h"
#include "launcher/batch_image.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace quorvane::batch {
namespace {

constexpr char END_MARK = '\0'; // a header size of 0 ends an LZH archive

void Say(const std::string& line) {
    std::fprintf(stderr, "quorvane: %s\n", host::TerminalSafe(line).c_str());
}

// The bytes [from, to) of the image; false when they cannot all be read.
bool ReadRange(const std::string& path, uint32_t from, uint32_t to, std::string* bytes) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Needs from <= to, which the caller checks: the unsigned difference would otherwise wrap to a
    // huge size.
    bytes->resize(to - from);
    size_t done = 0;
    while (done < bytes->size()) {
        const ssize_t got =
            pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(from + done));
        // 0 means the image ends before the range does; the short count then makes the result
        // false.
        if (got <= 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    close(fd);
    return done == bytes->size();
}

// Writes the file whole under a temporary name and renames it into place, so that a failed
// export leaves no half-written FILE (and an old FILE stays until the new one is whole).
bool WriteWhole(const std::string& path, const std::string& bytes, std::string* error) {
    // In the same folder as the target, since rename cannot cross file systems.
    const std::string temporary = path + ".part";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            break;
        }
        done += static_cast<size_t>(put);
    }
    // Taken before close, which may overwrite errno.
    const int writeError = done == bytes.size() ? 0 : (errno != 0 ? errno : EIO);
    const bool closed = close(fd) == 0;
    // The order counts: a failed write or close stops the rename, so the old file survives.
    if (writeError != 0 || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        *error = std::strerror(writeError != 0 ? writeError : errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int ExportLzh(const BatchOptions& options, const std::string& image) {
    BatchOptions list = options;
    list.mode = Mode::List;
    const ImageReport report = RunImage(list, image, ".", false);
    if (report.error) {
        Say(image + ": not exported: " + *report.error);
        return std::max(report.exitCode, EXIT_BAD_ARCHIVE);
    }
    if (report.members.empty()) {
        Say(image + ": not exported: the archive holds no member");
        return EXIT_BAD_ARCHIVE;
    }
    const uint32_t from = report.members.front().headerStart;
    const MemberReport& last = report.members.back();
    const uint32_t to = last.dataStart + last.packed;
    std::string bytes;
    // The 32-bit sum can wrap: dataStart 0xFFFFFFF0 plus packed 0x20 gives 0x10, which is below
    // from and refused here.
    if (to < from || !ReadRange(image, from, to, &bytes)) {
        Say(image + ": not exported: the archive's data cannot be read whole");
        return EXIT_BAD_ARCHIVE;
    }
    bytes.push_back(END_MARK);
    std::string error;
    if (!WriteWhole(options.exportPath, bytes, &error)) {
        Say("cannot write " + options.exportPath + ": " + error);
        return EXIT_USAGE;
    }
    std::printf("%s -> %s: %zu members, archive at offset %u, %zu bytes\n", image.c_str(),
                options.exportPath.c_str(), report.members.size(), from, bytes.size());
    // The exported file is already in place here, even when this flush fails and the exit code is
    // not EXIT_OK.
    return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_USAGE;
}

} // namespace quorvane::batch
