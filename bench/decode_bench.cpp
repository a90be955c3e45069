// Decoder throughput: each method's member, made by jlha from a few MB of text, decoded from the
// archive file into a DOS file through the same code the extract pass runs, several times over.
//
//   quorvane-decode-bench [MEGABYTES] [ROUNDS] [SAMPLE-FILE]
//
// With SAMPLE-FILE, that file's bytes are the input instead of generated text.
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

#include "decode/crc_sink.h"
#include "decode/window.h"
#include "engine/member_header.h"
#include "host/machine.h"
#include "platform/files.h"
#include "startup/context.h"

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
    ctx = static_cast<SfxContext*>(AllocBlock(sizeof(SfxContext)));
    if (ctx == nullptr) {
        return false;
    }
    ctx->windowHandle = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, WINDOW_SIZE);
    ctx->window = static_cast<u8*>(GlobalLock(ctx->windowHandle));
    ctx->archiveFile = NO_FILE;
    ctx->outFile = NO_FILE;
    return ctx->window != nullptr;
}

// Decodes the first member of the archive at D:\NAME into D:\OUT.BIN; false on a CRC mismatch.
bool DecodeOnce(const char* dosName, u32* size) {
    std::strcpy(ctx->archivePath, dosName);
    if (DosOpen(ctx->archivePath, DOS_READ_DENY_WRITE, &ctx->archiveFile) != 0) {
        return false;
    }
    DosFileLength(ctx->archiveFile, &ctx->archiveLength);
    BuildCrcTable(CRC_POLYNOMIAL);
    bool ok = ReadMemberHeader() == HEADER_MEMBER;
    if (ok) {
        std::strcpy(ctx->outPath, "D:\\OUT.BIN");
        DosCreate(ctx->outPath, 0x20, &ctx->outFile);
        ctx->crc = 0;
        ctx->inPos = 0xFFFF;
        DecodeMember();
        DosClose(ctx->outFile);
        ctx->outFile = NO_FILE;
        ok = ctx->crc == ctx->headerCrc;
        *size = MemberUnpackedSize();
    }
    DosClose(ctx->archiveFile);
    ctx->archiveFile = NO_FILE;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 4;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    const fs::path work =
        fs::temp_directory_path() / ("quorvane-bench-" + std::to_string(getpid()));
    fs::create_directories(work / "c");
    fs::create_directories(work / "d");
    { std::ofstream(work / "SAMPLE.TXT", std::ios::binary) << SampleText(megabytes << 20); }

    host::MachineOptions options;
    options.machineDir = (work / "c").string();
    options.workDir = (work / "d").string();
    std::string error;
    if (!host::StartMachine(options, &error) || !NewRecord()) {
        std::fprintf(stderr, "cannot start the machine: %s\n", error.c_str());
        return 2;
    }

    int status = 0;
    for (const char* method : {"5", "6", "7"}) {
        const std::string archive = std::string("LH") + method + ".LZH";
        const std::string command = "cd '" + work.string() + "' && jlha c0o" + method + " 'd/" +
                                    archive + "' SAMPLE.TXT > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(work / "d" / archive)) {
            std::fprintf(stderr, "jlha could not make the -lh%s- input; skipped\n", method);
            continue;
        }
        const std::string dosName = "D:\\" + archive;
        double best = 0;
        u32 size = 0;
        for (int round = 0; round < rounds; ++round) {
            const auto start = std::chrono::steady_clock::now();
            if (!DecodeOnce(dosName.c_str(), &size)) {
                std::fprintf(stderr, "-lh%s-: CRC mismatch\n", method);
                status = 1;
                break;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = size / seconds / 1e6;
            best = rate > best ? rate : best;
        }
        const std::string expected = ReadAll(work / "SAMPLE.TXT");
        if (ReadAll(work / "d" / "OUT.BIN") != expected) {
            std::fprintf(stderr, "-lh%s-: output differs from the input\n", method);
            status = 1;
        }
        std::printf("-lh%s-  %8.1f MB/s  (%u bytes, best of %d)\n", method, best, size, rounds);
    }
    host::StopMachine();
    fs::remove_all(work);
    return status;
}
