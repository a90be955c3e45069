// Decoder throughput: each method's member, made by jlha from a few MB of text, decoded from the
// archive file into a DOS file through the same code the extract pass runs, several times over.
//
//   quorvane-decode-bench [MEGABYTES] [ROUNDS] [SAMPLE-FILE | ARCHIVE.lzh...]
//
// With SAMPLE-FILE, that file's bytes are the input instead of generated text. With archives
// (the benchmark corpus's, say), every member of each is decoded instead, and the rate is the
// archive's unpacked bytes per second of decoding, stored members included.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/context.h"
#include "decode/crc_sink.h"
#include "decode/member_decoder.h"
#include "engine/member_header.h"
#include "kernel/machine.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

// Text with the mix of short and far repeats that real files have.
std::string SampleText(size_t size) {
    static const char* words[] = {"archive",  "window", "table",  "decode", "symbol", "length",
                                  "position", "block",  "member", "header", "the",    "of",
                                  "and",      "to",     "in",     "is",     "data",   "file"};
    std::mt19937 random(12345);
    std::string text;
    while (text.size() < size) {
        const int kind = static_cast<int>(random() % 20);
        if (kind == 0 && text.size() > 70000) {
            const size_t from = random() % (text.size() - 60000);
            text.append(text, from, 200 + random() % 2000); // a far repeat
        } else if (kind == 1) {
            for (int i = 0; i < 30; ++i) {
                text.push_back(static_cast<char>(33 + random() % 94));
            }
        } else {
            text += words[random() % (sizeof words / sizeof *words)];
            text.push_back(random() % 12 == 0 ? '\n' : ' ');
        }
    }
    text.resize(size);
    return text;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool NewRecord() {
    return CreateRecord() != 0;
}

// Decodes the members of the archive at DOS path dosName, each into D:\OUT.BIN, all of them or
// only the first; false on a CRC mismatch. *size is the sum of the unpacked sizes. Kept out of
// line: scripts/check-perf counts the instructions run inside it.
[[gnu::noinline]] bool DecodeArchive(const char* dosName, bool allMembers, u64* size) {
    std::strcpy(ctx->archivePath, dosName);
    if (DosOpen(ctx->archivePath, DOS_READ_DENY_WRITE, &ctx->archiveFile) != 0) {
        return false;
    }
    DosFileLength(ctx->archiveFile, &ctx->archiveLength);
    BuildCrcTable(CRC_POLYNOMIAL);
    bool ok = true;
    *size = 0;
    while (ok && ReadMemberHeader() == HEADER_MEMBER) {
        std::strcpy(ctx->outPath, "D:\\OUT.BIN");
        DosCreate(ctx->outPath, 0x20, &ctx->outFile);
        DecodeMemberData();
        DosClose(ctx->outFile);
        ctx->outFile = NO_FILE;
        ok = ctx->crc == ctx->headerCrc;
        *size += MemberUnpackedSize();
        if (!allMembers) {
            break;
        }
    }
    DosClose(ctx->archiveFile);
    ctx->archiveFile = NO_FILE;
    return ok;
}

// The best rate of rounds decodes of the archive, in MB/s; 0 on a CRC mismatch.
double BestRate(const std::string& dosName, bool allMembers, int rounds, u64* size) {
    double best = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (!DecodeArchive(dosName.c_str(), allMembers, size)) {
            return 0;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = static_cast<double>(*size) / seconds / 1e6;
        best = rate > best ? rate : best;
    }
    return best;
}

bool IsArchiveName(const std::string& name) {
    return name.size() > 4 && (name.ends_with(".lzh") || name.ends_with(".LZH"));
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<fs::path> archives;
    fs::path sample;
    for (int i = 3; i < argc; ++i) {
        if (IsArchiveName(argv[i])) {
            archives.push_back(fs::absolute(argv[i]));
        } else {
            sample = fs::absolute(argv[i]);
        }
    }
    const fs::path work =
        fs::temp_directory_path() / ("quorvane-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "c");
    fs::create_directories(work / "d");
    if (!sample.empty()) {
        fs::copy_file(sample, work / "SAMPLE.TXT");
    } else if (archives.empty()) {
        std::ofstream(work / "SAMPLE.TXT", std::ios::binary) << SampleText(megabytes << 20);
    }

    host::MachineOptions options;
    options.machineDir = (work / "c").string();
    options.workDir = (work / "d").string();
    std::string error;
    if (!host::StartMachine(options, &error) || !NewRecord()) {
        std::fprintf(stderr, "cannot start the machine: %s\n", error.c_str());
        return 2;
    }

    int status = 0;
    u64 size = 0;
    for (size_t i = 0; i < archives.size(); ++i) {
        const std::string name = "ARC" + std::to_string(i) + ".LZH";
        fs::copy_file(archives[i], work / "d" / name);
        const double rate = BestRate("D:\\" + name, true, rounds, &size);
        if (rate == 0) {
            std::fprintf(stderr, "%s: CRC mismatch\n", archives[i].filename().c_str());
            status = 1;
            continue;
        }
        std::printf("%-24s %8.1f MB/s  (%llu bytes, best of %d)\n", archives[i].filename().c_str(),
                    rate, static_cast<unsigned long long>(size), rounds);
    }
    for (const char* method : {"5", "6", "7"}) {
        if (!archives.empty()) {
            break;
        }
        const std::string archive = std::string("LH") + method + ".LZH";
        const std::string command = "cd '" + work.string() + "' && jlha c0o" + method + " 'd/" +
                                    archive + "' SAMPLE.TXT > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(work / "d" / archive)) {
            std::fprintf(stderr, "jlha could not make the -lh%s- input; skipped\n", method);
            continue;
        }
        const double rate = BestRate("D:\\" + archive, false, rounds, &size);
        if (rate == 0) {
            std::fprintf(stderr, "-lh%s-: CRC mismatch\n", method);
            status = 1;
            continue;
        }
        const std::string expected = ReadAll(work / "SAMPLE.TXT");
        if (ReadAll(work / "d" / "OUT.BIN") != expected) {
            std::fprintf(stderr, "-lh%s-: output differs from the input\n", method);
            status = 1;
        }
        std::printf("-lh%s-  %8.1f MB/s  (%llu bytes, best of %d)\n", method, rate,
                    static_cast<unsigned long long>(size), rounds);
    }
    host::StopMachine();
    fs::remove_all(work);
    return status;
}
