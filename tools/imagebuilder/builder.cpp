#include "builder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "archive.h"
#include "build_error.h"
#include "crc16.h"
#include "dos_names.h"
#include "inputs.h"

namespace qbuild {
namespace fs = std::filesystem;
namespace {

// Members at least this large report their progress in verbose mode.
constexpr uint64_t kProgressFrom = 1u << 20;

std::vector<uint8_t> ReadWhole(const InputEntry& e) {
    std::vector<uint8_t> bytes(e.size);
    std::FILE* f = std::fopen(e.host.c_str(), "rb");
    if (f == nullptr) {
        throw BuildError(kExitInput, "cannot read '" + e.shown + "': " + std::strerror(errno));
    }
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    const bool longer = std::fgetc(f) != EOF;
    std::fclose(f);
    if (failed || got != bytes.size() || longer) {
        throw BuildError(kExitInput, "cannot read '" + e.shown + "': " +
                                         (failed ? "read error" : "it changed while being read"));
    }
    return bytes;
}

const char* MethodName(char method) {
    switch (method) {
    case '5':
        return "-lh5-";
    case '6':
        return "-lh6-";
    case '7':
        return "-lh7-";
    case 'd':
        return "-lhd-";
    default:
        return "-lh0-";
    }
}

// Packs the bytes with the chosen method, or stores them when that does not make them smaller.
void Pack(Member& m, std::vector<uint8_t> bytes, const Options& o, const std::string& shown,
          std::ostream& log) {
    m.size = static_cast<uint32_t>(bytes.size());
    m.crc = Crc16(bytes);
    m.method = '0';
    if (!o.stored && !bytes.empty()) {
        Progress progress;
        if (o.verbosity >= 2 && bytes.size() >= kProgressFrom) {
            progress = [&log, &shown, total = bytes.size()](uint64_t done) {
                log << "\r  " << shown << " " << done * 100 / total << "%" << std::flush;
            };
        }
        std::vector<uint8_t> packed = EncodeLzh(bytes, o.method, {}, progress);
        if (progress) {
            log << "\r" << std::string(shown.size() + 8, ' ') << "\r"; // clear the progress line
        }
        if (packed.size() < bytes.size()) {
            m.packed = std::move(packed);
            m.method = ParamsOf(o.method).character;
            return;
        }
    }
    m.packed = std::move(bytes);
}

void WriteAtomically(const fs::path& path, const std::vector<uint8_t>& program,
                     const std::vector<uint8_t>& archive) {
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string temp = (dir / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    auto fail = [&](const std::string& what, int err) {
        return BuildError(kExitOutput,
                          "cannot write '" + path.string() + "': " + what + std::strerror(err));
    };
    if (fd < 0) {
        throw fail("", errno);
    }
    auto write_all = [fd](const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<size_t>(n);
        }
        return true;
    };
    const bool written = write_all(program) && write_all(archive);
    const int err = errno;
    // mkstemp makes the file private; give it the usual mode of a new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.c_str());
        throw fail("", written ? errno : err);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int rename_err = errno;
        ::unlink(temp.c_str());
        throw fail("", rename_err);
    }
}

} // namespace

void BuildOutput(const Options& o, std::ostream& log) {
    const std::vector<InputEntry> entries = CollectInputs(o.inputs, o.base_dir, o.output);
    std::vector<Member> members;
    uint64_t total_in = 0;
    if (o.notice) {
        Member m;
        m.name = "!";
        m.attribute = 0x20;
        Pack(m, std::vector<uint8_t>(o.notice->begin(), o.notice->end()), o, "notice", log);
        members.push_back(std::move(m));
    }
    for (const InputEntry& e : entries) {
        Member m;
        m.name = e.name;
        m.dos_time = e.dos_time;
        m.dos_date = e.dos_date;
        m.attribute = e.attribute;
        if (e.directory) {
            m.method = 'd';
        } else {
            Pack(m, ReadWhole(e), o, e.shown, log);
            total_in += m.size;
        }
        if (o.verbosity >= 2) {
            log << "  " << MethodName(m.method) << " " << FromAnsi(m.name);
            if (!e.directory) {
                log << "  " << m.size << " -> " << m.packed.size();
            }
            log << "\n";
        }
        members.push_back(std::move(m));
    }
    const std::vector<uint8_t> archive = BuildArchive(members, (o.sfx.flags & kFlagCheckWord) != 0);
    const std::vector<uint8_t> program = o.lzh_only ? std::vector<uint8_t>{} : ProgramPart(o.sfx);
    WriteAtomically(o.output, program, archive);
    if (o.verbosity >= 1) {
        log << "wrote " << o.output.string() << ": " << members.size() << " members, " << total_in
            << " bytes in files, " << program.size() + archive.size() << " bytes in all\n";
    }
}

} // namespace qbuild
