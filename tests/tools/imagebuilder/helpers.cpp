/*
 * Runs the builder and other commands through the shell, makes test data that is the same on each
 * run for a given seed, and reads archives back independently of the builder's own code.
 * RunBuilder quotes its arguments and hands the line to RunShell, which returns the exit code and
 * the merged output. The multi-byte readers and ParseMembers use checked access, so a truncated
 * archive ends in an exception.
 */
#include "helpers.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace build_tests {

std::string ShellQuote(const std::string& word) {
    std::string out = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes, so the string is closed, an escaped
        // quote added and the string reopened: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

CommandResult RunShell(const std::string& command, const std::filesystem::path& cwd) {
    // If cd fails, && skips the command and the caller sees the failure in the exit code.
    const std::string line = "cd " + ShellQuote(cwd.string()) + " && " + command + " 2>&1";
    CommandResult r;
    FILE* pipe = ::popen(line.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run: " + line);
    }
    char buffer[4096];
    size_t n = 0;
    // Reads to the end of the output before pclose, so a command that prints more than the pipe
    // holds can finish.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        r.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    // An exit code of -1 means that the shell did not exit normally, for example because of a
    // signal.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

CommandResult RunBuilder(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                         const std::vector<std::string>& env) {
    std::string line;
    for (const std::string& e : env) {
        line += ShellQuote(e) + " ";
    }
    line += ShellQuote(QUORVANE_BUILD_BIN);
    for (const std::string& a : args) {
        line += " " + ShellQuote(a);
    }
    // The assignments are quoted, and the shell would take a quoted 'A=b' for a command name; env
    // accepts it as a variable.
    return RunShell(env.empty() ? line : "env " + line, cwd);
}

std::vector<uint8_t> TextLike(size_t size, uint32_t seed) {
    static const char* const WORDS[] = {
        "the",   "archive",     "window",  "member",  "header",   "of",        "and",
        "a",     "to",          "in",      "is",      "dialog",   "directory", "extract",
        "file",  "program",     "Windows", "with",    "for",      "that",      "data",
        "block", "table",       "code",    "length",  "position", "match",     "literal",
        "bits",  "compression", "decoder", "encoder", "sliding",  "Huffman",   "static",
        "tree",  "value"};
    // The generator is used directly, without a library distribution, so a seed gives the same
    // text on every platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    size_t line = 0;
    while (out.size() < size) {
        const std::string w = WORDS[rng() % std::size(WORDS)];
        out.insert(out.end(), w.begin(), w.end());
        line += w.size() + 1;
        // The limit is drawn again after each word, from 60 to 79, so line lengths vary.
        if (line > 60 + rng() % 20) {
            out.push_back('\r');
            out.push_back('\n');
            line = 0;
        } else {
            out.push_back(rng() % 11 == 0 ? ',' : ' ');
        }
    }
    // The loop can overshoot, so the last word or line end is cut to reach the exact size.
    out.resize(size);
    return out;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng() >> 24);
    }
    return out;
}

// Repeats the builder's own executable until the size is reached and trims the last copy, so the
// bytes change with each build of that program.
std::vector<uint8_t> ProgramBytes(size_t size) {
    const std::vector<uint8_t> program = ReadBytes(QUORVANE_BUILD_BIN);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        out.insert(out.end(), program.begin(),
                   program.begin() +
                       static_cast<long>(std::min(program.size(), size - out.size())));
    }
    return out;
}

// Returns distance + 600 bytes whose last 600 repeat the first 600. For 8192 that is 8792 bytes,
// with bytes 8192 to 8791 equal to bytes 0 to 599.
std::vector<uint8_t> RepeatAt(size_t distance, uint32_t seed) {
    std::vector<uint8_t> out = RandomBytes(distance + 600, seed);
    for (size_t i = distance; i < out.size(); ++i) {
        out[i] = out[i - distance];
    }
    return out;
}

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

uint16_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return Get16(b, at) | (uint32_t{Get16(b, at + 2)} << 16);
}

std::vector<ParsedMember> ParseMembers(const std::vector<uint8_t>& b, size_t at, size_t* end) {
    std::vector<ParsedMember> out;
    // A zero where a header size should be ends the archive.
    while (b.at(at) != 0) {
        const size_t headerSize = b.at(at);
        uint8_t sum = 0;
        for (size_t i = 0; i < headerSize; ++i) {
            // The checksum is the sum modulo 256 of the bytes after the size and checksum bytes.
            sum = static_cast<uint8_t>(sum + b.at(at + 2 + i));
        }
        if (sum != b.at(at + 1)) {
            throw std::runtime_error("header checksum mismatch");
        }
        ParsedMember m;
        m.method.assign(b.begin() + static_cast<long>(at + 2),
                        b.begin() + static_cast<long>(at + 7));
        m.packedSize = Get32(b, at + 7);
        m.size = Get32(b, at + 11);
        m.dosTime = Get16(b, at + 15);
        m.dosDate = Get16(b, at + 17);
        m.attribute = b.at(at + 19);
        const size_t n = b.at(at + 21);
        // The fixed fields and the CRC take 22 bytes besides the name, so A.TXT gives a header
        // size of 27. Any other size means extra fields, which this parser does not read.
        if (headerSize != 22 + n || b.at(at + 20) != 0) {
            throw std::runtime_error("not a plain level-0 header");
        }
        m.name.assign(b.begin() + static_cast<long>(at + 22),
                      b.begin() + static_cast<long>(at + 22 + n));
        m.crc = Get16(b, at + 22 + n);
        // The size leaves out the first two bytes, hence the 2: with A.TXT the data starts 29
        // bytes after the header does.
        m.dataAt = at + 2 + headerSize;
        at = m.dataAt + m.packedSize;
        out.push_back(m);
    }
    if (end != nullptr) {
        *end = at + 1;
    }
    return out;
}

} // namespace build_tests
