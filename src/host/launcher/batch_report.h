// What batch mode says about one image, written as it happens: text for people, or one JSON
// object (documented in the README and the man page, stable). Nothing is kept per member, so
// the memory a report takes does not grow with the member count.
#pragma once

#include "launcher/batch_options.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace quorvane::batch {

enum class MemberStatus {
    Listed,      // list mode, the notice, and members a run that stopped did not reach
    Ok,          // test: its CRC matches
    Extracted,   // extract: its file written or its folder made
    Kept,        // extract: an existing file stayed as it was
    Device,      // extract: written to a DOS device (CON, NUL, ...), no file on the host
    Failed,      // CRC, create, write or damaged data
    Skipped,     // extract: not reached, the run stopped at an earlier failure
    NotSelected, // left out by --include / --exclude
};

struct MemberReport {
    std::string name;                   // as stored, UTF-8 (U+FFFD for bytes that do not convert)
    std::string nameBytes;              // hex of the stored name when it did not convert whole
    std::optional<std::string> dosPath; // the program's path for destination D:\, UTF-8, '\'
    std::string method;                 // "-lh5-"
    uint32_t packed = 0;
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t attributes = 0;
    uint16_t crc = 0;
    bool notice = false; // the member "!" carries the notice text
    bool directory = false;
    MemberStatus status = MemberStatus::Listed;
    std::string hostPath; // extract: where it landed (or would have)
    std::string cause;    // failed: what went wrong
    std::string keptAs;   // --keep-broken: the host path the broken output was kept under
    std::string note;     // what became of it beyond its status (data a folder does not hold)
};

struct ConfigReport {
    std::string caption;
    std::string label;
    std::string destination;         // as stored
    std::string destinationExpanded; // as the program proposes it on this machine
    std::string command;
    uint8_t flags = 0;
    uint8_t attrMode = 0;
    bool checkWord = false;
    std::optional<bool> checkMatches; // none: not compared (the scan pass failed first)
};

// What is known only once the members are through.
struct ImageEnd {
    std::optional<std::string> error; // the image as a whole: unreadable, not an image, damaged
    std::optional<std::string> commandNotStarted;
    std::optional<uint32_t> archiveOffset;
    std::optional<uint32_t> archiveSize;
    uint32_t members = 0;                // headers read, the notice included
    std::optional<uint32_t> firstHeader; // offset of the first member's header in the image
    uint32_t dataEnd = 0;                // behind the last member's data
    int exitCode = EXIT_OK;
};

// Counts of what the members came to, for the totals line and object.
struct Totals {
    uint64_t files = 0;
    uint64_t folders = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint64_t ok = 0;
    uint64_t extractedFiles = 0;
    uint64_t extractedFolders = 0;
    uint64_t kept = 0;
    uint64_t devices = 0;
    uint64_t failed = 0;
    uint64_t skipped = 0;
    uint64_t notSelected = 0;
};

class ReportWriter {
  public:
    ReportWriter(const BatchOptions& options, std::FILE* out) : options_(options), out_(out) {}

    void Begin(const std::string& image, const std::string& outDir);
    // Both come before the first member; they are written with it (or at the end).
    void Config(const ConfigReport& config) { config_ = config; }
    void Notice(const std::string& utf8) { notice_ = utf8; }
    void SetCheckMatches(std::optional<bool> matches);
    void Member(const MemberReport& member);
    void End(const ImageEnd& end);
    // False once a write to the output failed (a full disk, a closed pipe).
    bool Written() const { return written_; }

  private:
    void Emit(const std::string& text);
    void Head();
    const BatchOptions& options_;
    std::FILE* out_;
    std::string image_;
    std::string outDir_;
    std::optional<ConfigReport> config_;
    std::optional<std::string> notice_;
    bool headDone_ = false;
    bool firstMember_ = true;
    bool written_ = true;
    Totals totals_;
};

// "2025-01-01 12:00:00" from a DOS date and time.
std::string DosStampText(uint16_t date, uint16_t time);
// The flag bits in words ("auto-start", "overwrite-all", "check-word", else "0x08").
std::vector<std::string> FlagWords(uint8_t flags);
// A stored name in UTF-8 for the report, with the hex of its bytes when they did not convert.
void NameForReport(const std::string& ansi, MemberReport* member);

} // namespace quorvane::batch
