// What batch mode found out about one image, and its two forms: text for people and one JSON
// object (documented in the README, stable).
#pragma once

#include "launcher/batch_options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::batch {

enum class MemberStatus {
    Listed,    // list mode: nothing done to it
    Ok,        // test: its CRC matches
    Extracted, // extract: written (or its directory made)
    Kept,      // extract: an existing file stayed as it was
    Failed,    // CRC, create, write or damaged data
    Skipped,   // extract: not reached, the run stopped at an earlier failure
};

struct MemberReport {
    std::string name;                   // as stored, UTF-8
    std::optional<std::string> dosPath; // the program's path for destination D:\, UTF-8, '\'
    std::string programPath;            // the same as the program writes it (ANSI, '/')
    std::string method;                 // "-lh5-"
    uint32_t packed = 0;
    uint32_t size = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    uint8_t attributes = 0;
    uint16_t crc = 0;
    uint32_t headerStart = 0; // offset of its header in the image
    uint32_t dataStart = 0;   // offset of its data
    bool notice = false;      // the member "!" carries the notice text
    bool directory = false;
    MemberStatus status = MemberStatus::Listed;
    std::string hostPath; // extract: where it landed (or would have)
    std::string cause;    // failed: what went wrong
    std::string keptAs;   // --keep-broken: the host path the broken output was kept under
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

struct ImageReport {
    std::string image; // as given
    Mode mode = Mode::List;
    std::optional<ConfigReport> config;
    std::optional<std::string> notice;
    std::vector<MemberReport> members;
    std::optional<std::string> error; // the image as a whole: unreadable, not an image, damaged
    std::string outDir;               // extract: host folder of D:
    std::optional<std::string> commandNotStarted;
    int exitCode = EXIT_OK;
};

std::string RenderText(const ImageReport& report, Verbosity verbosity);
std::string RenderJson(const ImageReport& report);
// "2025-01-01 12:00:00" from a DOS date and time.
std::string DosStampText(uint16_t date, uint16_t time);
// The flag bits in words ("auto-start", "overwrite-all", "check-word", else "0x08").
std::vector<std::string> FlagWords(uint8_t flags);

} // namespace quorvane::batch
