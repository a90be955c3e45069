/*
 * Packs members on a pool of threads while one thread writes the output in order. Run gathers the
 * sources, lists a job for each chunk to be packed and gives the list to the pool, which calls
 * Encode; the writing side takes the results in job order, joins their bits and falls back to
 * stored bytes when packing gains nothing. File headers and the check word go out as placeholders
 * and are overwritten once sizes and CRCs are known. Jobs refer to the source list by index, so it
 * must stay unchanged while the pool runs.
 */
#include "builder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <ostream>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include "archive.h"
#include "build_error.h"
#include "crc16.h"
#include "dos_names.h"
#include "inputs.h"
#include "ordered_pool.h"
#include "output_file.h"

namespace qbuild {
namespace {

// Members at least this large report their progress in verbose mode on a terminal.
constexpr uint64_t PROGRESS_FROM = 1u << 20;
// Stored members are copied in pieces of this size.
constexpr uint64_t COPY_PIECE = 1u << 20;

// Where the bytes of a member come from: a host file or text in memory (the notice).
struct Source {
    // Null for the notice. Otherwise it points into the entry list that Run keeps until the end,
    // just as memory points into the options' notice text.
    const InputEntry* file = nullptr;
    std::string_view memory;
    std::string shown; // for messages
    uint64_t size = 0;
};

BuildError ChangedWhileRead(const Source& s) {
    return BuildError(EXIT_INPUT, "cannot read '" + s.shown + "': it changed while being read");
}

// Bytes [from, to) of the member. Reading up to the end also checks that the file has not grown.
std::vector<uint8_t> ReadRange(const Source& s, uint64_t from, uint64_t to) {
    if (s.file == nullptr) {
        return {s.memory.begin() + static_cast<ptrdiff_t>(from),
                s.memory.begin() + static_cast<ptrdiff_t>(to)};
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(to - from));
    const int fd = ::open(s.file->host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw BuildError(EXIT_INPUT, "cannot read '" + s.shown + "': " + std::strerror(errno));
    }
    // pread may return fewer bytes than asked for, so the loop goes on from got. An interrupted
    // call is repeated; a return of 0 means the file ended early, which is reported below as a
    // change and not as a read error.
    size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(from + got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            failed = n < 0;
            break;
        }
        got += static_cast<size_t>(n);
    }
    // Only the range that ends at the recorded size tries one byte more: for a file listed with
    // 1000 bytes, a byte at offset 1000 means it has grown.
    uint8_t extra = 0;
    const bool longer =
        !failed && got == bytes.size() && to == s.size && ::pread(fd, &extra, 1, to) > 0;
    ::close(fd);
    if (failed) {
        throw BuildError(EXIT_INPUT, "cannot read '" + s.shown + "': read error");
    }
    if (got != bytes.size() || longer) {
        throw ChangedWhileRead(s);
    }
    return bytes;
}

std::string MethodName(char method) {
    return std::string("-lh") + method + "-";
}

std::string Counted(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

unsigned DefaultJobs() {
    // The affinity mask counts the processors this process may use, which can be fewer than the
    // machine has. hardware_concurrency may return 0, hence the lower bound of 1.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
        return static_cast<unsigned>(CPU_COUNT(&set));
    }
    return std::max(1u, std::thread::hardware_concurrency());
}

// One chunk of one member to encode.
struct Job {
    size_t member;
    uint64_t chunk;
};

// Carries the input along with the packed bits, because the CRC is chained in chunk order and so
// is computed by the side that takes the results.
struct JobResult {
    std::vector<uint8_t> input; // the chunk's read range
    ChunkRange range;
    PackedBits packed;
};

class ArchiveWriter {
  public:
    ArchiveWriter(const Options& o, std::ostream& log, bool logIsTerminal)
        : o_(o), log_(log), progress_(o.verbosity >= 2 && logIsTerminal) {}

    void Run() {
        // Reproducible builds: no stamp newer than SOURCE_DATE_EPOCH, and the notice, which has
        // no file of its own, stamped with it (else with the time of the build).
        const std::optional<int64_t> epoch = SourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
        const std::vector<InputEntry> entries =
            CollectInputs(o_.inputs, o_.baseDir, o_.output, epoch);
        std::vector<Source> sources;
        if (o_.notice) {
            sources.push_back({nullptr, *o_.notice, "notice", o_.notice->size()});
        }
        for (const InputEntry& e : entries) {
            sources.push_back({&e, {}, e.shown, e.directory ? 0 : e.size});
        }
        // Jobs are listed by member and then by chunk, the order in which the loop below takes
        // them: after a first member of 3 chunks, the second starts at job 3. A directory has size
        // 0 and does not move nextJob, so ChunkCount(0) has to be 0.
        std::vector<Job> jobs;
        for (size_t m = 0; m < sources.size(); ++m) {
            if (!o_.stored) {
                for (uint64_t k = 0; k < ChunkCount(sources[m].size); ++k) {
                    jobs.push_back({m, k});
                }
            }
        }
        OrderedPool<JobResult> pool(
            jobs.size(), o_.jobs != 0 ? o_.jobs : DefaultJobs(),
            [&](size_t i) { return Encode(sources[jobs[i].member], jobs[i]); });
        size_t nextJob = 0;

        OutputFile out(o_.output);
        const std::vector<uint8_t> program =
            o_.lzhOnly ? std::vector<uint8_t>{} : ProgramPart(o_.sfx);
        out.Write(program);
        const bool checkWord = (o_.sfx.flags & image_format::SFX_CHECK_WORD) != 0;
        // The check word is known only after the last member, so two zero bytes hold its place
        // until WriteAt fills them in.
        const uint64_t checkAt = out.Size();
        if (checkWord) {
            out.Write(std::vector<uint8_t>(2, 0));
        }
        uint16_t check = 0;
        uint64_t totalIn = 0;
        for (const Source& s : sources) {
            Member m;
            if (s.file == nullptr) {
                m.name = image_format::NOTICE_NAME;
                m.attribute = 0x20; // the archive bit, as a newly written file has
                ToDosStamp(epoch ? *epoch : static_cast<int64_t>(std::time(nullptr)), m.dosTime,
                           m.dosDate);
            } else {
                m.name = s.file->name;
                m.dosTime = s.file->dosTime;
                m.dosDate = s.file->dosDate;
                m.attribute = s.file->attribute;
            }
            m.size = static_cast<uint32_t>(s.size);
            uint64_t packed = 0;
            if (s.file != nullptr && s.file->directory) {
                m.method = image_format::METHOD_DIRECTORY;
                out.Write(MemberHeader(m, 0));
            } else {
                const uint64_t chunks = o_.stored ? 0 : ChunkCount(s.size);
                // An empty member or an all-stored build has no chunks here: WriteCompressed then
                // writes nothing and leaves the method at stored, which sends the member on to
                // WriteStored.
                packed = WriteCompressed(out, m, s, pool, nextJob, chunks);
                nextJob += chunks;
                if (m.method == image_format::METHOD_STORED) {
                    packed = WriteStored(out, m, s);
                }
                totalIn += s.file != nullptr ? s.size : 0;
            }
            // A directory's CRC stays 0 and so leaves the check word as it is.
            check ^= m.crc;
            if (o_.verbosity >= 2) {
                log_ << "  " << MethodName(m.method) << " " << FromAnsi(m.name);
                if (m.method != image_format::METHOD_DIRECTORY) {
                    log_ << "  " << m.size << " -> " << packed;
                }
                log_ << "\n";
            }
        }
        out.Write(std::vector<uint8_t>(1, image_format::ARCHIVE_END));
        if (checkWord) {
            const uint8_t word[2] = {static_cast<uint8_t>(check), static_cast<uint8_t>(check >> 8)};
            out.WriteAt(checkAt, word);
        }
        const uint64_t totalOut = out.Size();
        out.Commit();
        if (o_.verbosity >= 1) {
            log_ << "wrote " << o_.output.string() << ": "
                 << Counted(sources.size(), "member", "members") << ", "
                 << Counted(totalIn, "byte", "bytes") << " in files, "
                 << Counted(totalOut, "byte", "bytes") << " in all\n";
        }
    }

  private:
    // Several chunks can be encoded at the same time, so this reads only the options and its
    // arguments and returns everything it makes.
    JobResult Encode(const Source& s, const Job& job) const {
        JobResult r;
        r.range = ChunkOf(s.size, job.chunk, o_.method);
        r.input = ReadRange(s, r.range.readFrom, r.range.readTo);
        // EncodeChunk takes positions within the input, not within the member: with readFrom 60
        // and begin 100, the chunk starts at offset 40.
        r.packed = EncodeChunk(r.input, r.range.begin - r.range.readFrom,
                               r.range.end - r.range.readFrom, o_.method);
        return r;
    }

    // Writes the member from its chunks' encodings; returns the packed size, or leaves the
    // output as it was and sets the method to stored when packing does not make it smaller.
    uint64_t WriteCompressed(OutputFile& out, Member& m, const Source& s,
                             OrderedPool<JobResult>& pool, size_t firstJob, uint64_t chunks) {
        m.method = image_format::METHOD_STORED;
        if (chunks == 0) {
            return 0;
        }
        const uint64_t headerAt = out.Size();
        out.Write(MemberHeader(m, 0)); // a placeholder of the right size
        const uint64_t dataAt = out.Size();
        const bool progress = progress_ && s.size >= PROGRESS_FROM;
        std::vector<uint8_t> bytes;
        BitWriter bits(&bytes);
        uint16_t crc = 0;
        for (uint64_t k = 0; k < chunks; ++k) {
            const JobResult r = pool.Take(firstJob + k);
            // Only the chunk's own bytes count. The read range may also hold neighbouring bytes,
            // which would otherwise enter the CRC twice.
            crc = Crc16(std::span(r.input).subspan(r.range.begin - r.range.readFrom,
                                                   r.range.end - r.range.begin),
                        crc);
            // A chunk need not end on a byte boundary. After a first piece of 13 bits, one byte
            // goes out and 5 bits wait inside the writer, so clearing bytes loses nothing; Flush
            // may come only after the last chunk.
            bits.Append(r.packed);
            out.Write(bytes);
            bytes.clear();
            if (progress) {
                log_ << "\r  " << s.shown << " " << r.range.end * 100 / s.size << "%" << std::flush;
            }
        }
        bits.Flush();
        out.Write(bytes);
        if (progress) {
            // The longest progress line is the name plus 7 characters (three spaces and 100%), so
            // 8 more than the name covers it.
            log_ << "\r" << std::string(s.shown.size() + 8, ' ') << "\r"; // clear the line
        }
        // Set even when the packed data is dropped, because WriteStored compares its second
        // reading with it.
        m.crc = crc;
        const uint64_t packed = out.Size() - dataAt;
        // Equal size counts as no gain: 500 bytes packed into 500 are cut off again, header
        // included.
        if (packed >= s.size) {
            out.TruncateTo(headerAt);
            return 0;
        }
        m.method = ParamsOf(o_.method).character;
        out.WriteAt(headerAt, MemberHeader(m, static_cast<uint32_t>(packed)));
        return packed;
    }

    // Writes the member as stored bytes. When packing came first, its CRC must come out again.
    uint64_t WriteStored(OutputFile& out, Member& m, const Source& s) const {
        const uint64_t headerAt = out.Size();
        // Without an earlier packing pass m.crc is still 0, and comparing with it would reject
        // ordinary files.
        const bool packedFirst = !o_.stored && s.size != 0;
        const uint16_t expected = m.crc;
        out.Write(MemberHeader(m, m.size));
        uint16_t crc = 0;
        for (uint64_t from = 0; from < s.size; from += COPY_PIECE) {
            const std::vector<uint8_t> piece =
                ReadRange(s, from, std::min(s.size, from + COPY_PIECE));
            crc = Crc16(piece, crc);
            out.Write(piece);
        }
        if (packedFirst && crc != expected) {
            throw ChangedWhileRead(s);
        }
        m.crc = crc;
        out.WriteAt(headerAt, MemberHeader(m, m.size));
        return s.size;
    }

    const Options& o_;
    std::ostream& log_;
    bool progress_;
};

} // namespace

void BuildOutput(const Options& o, std::ostream& log, bool logIsTerminal) {
    ArchiveWriter(o, log, logIsTerminal).Run();
}

} // namespace qbuild
