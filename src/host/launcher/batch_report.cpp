/*
 * Turns a finished ImageReport into text for people or into one JSON object, without changing the
 * report. Text splits by mode: test and extract have their own renderers built on status counts,
 * while list mode prints the configuration, the notice and a table of members. JSON takes one path
 * whatever the mode, and the mode only adds keys to it. The member that carries the notice is left
 * out of the member lists in both forms, since its text travels in the report's own notice field.
 * The functions share no changing state, so they can be called in any order.
 */
#include "launcher/batch_report.h"

#include <cstdio>

namespace quorvane::batch {
namespace {

// These three bits have words of their own. FlagWords shows the bits from 0x08 upward as hex, so
// naming another bit means a test there and a change to that loop's start.
constexpr uint8_t FLAG_AUTO_START = 0x01;
constexpr uint8_t FLAG_OVERWRITE_ALL = 0x02;
constexpr uint8_t FLAG_CHECK_WORD = 0x04;

// The words become values of the "status" key in the JSON, so changing one changes the stable
// output format.
const char* StatusWord(MemberStatus status) {
    switch (status) {
    case MemberStatus::Listed:
        return "listed";
    case MemberStatus::Ok:
        return "ok";
    case MemberStatus::Extracted:
        return "extracted";
    case MemberStatus::Kept:
        return "kept";
    case MemberStatus::Failed:
        return "failed";
    case MemberStatus::Skipped:
        return "skipped";
    }
    // Reached only when the status holds a number outside the enum. With no default in the switch,
    // compilers can warn about a status that has no word.
    return "listed";
}

// DOS attribute letters: read-only, hidden, system, directory, archive ("-" for none).
std::string AttributeLetters(uint8_t attributes) {
    // The table order is the letter order: 0x21 gives "RA". Bits without an entry are ignored, so
    // 0x08 alone still prints "-".
    static const struct {
        uint8_t bit;
        char letter;
    } LETTERS[] = {{0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x10, 'D'}, {0x20, 'A'}};
    std::string text;
    for (const auto& entry : LETTERS) {
        if (attributes & entry.bit) {
            text += entry.letter;
        }
    }
    return text.empty() ? "-" : text;
}

// The packed size as a share of the full size, not the saving: 250 packed bytes of 1000 give
// "25.0%". Data that grew when packed goes above 100%.
std::string Ratio(const MemberReport& member) {
    // An empty member has no ratio, and dividing by its size would print "inf" or "nan".
    if (member.size == 0) {
        return "-";
    }
    // Just large enough for the extreme case: 4294967295 packed bytes over a size of 1 give
    // "429496729500.0%", 15 characters and the terminator.
    char text[16];
    // Starting with 100.0 makes the whole expression floating point; in 32-bit integers the
    // product could wrap and the decimal would be lost.
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * member.packed / member.size);
    return text;
}

std::string Join(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) {
        // The separator depends on the text so far, not on the position, so an empty first word
        // would get none after it. The words from FlagWords are never empty.
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// Continuation lines of a multi-line text, indented under its first.
std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    for (char c : text) {
        // Carriage returns are dropped so that CRLF text counts as plain lines: "A\r\nB" with a
        // four-space indent becomes "A\n    B". A newline at the very end is followed by an indent
        // too.
        if (c == '\r') {
            continue;
        }
        out += c;
        if (c == '\n') {
            out += indent;
        }
    }
    return out;
}

// Three outcomes come from two fields. Without a check word the comparison result is not looked
// at.
std::string CheckWordText(const ConfigReport& config) {
    if (!config.checkWord) {
        return "absent";
    }
    // This asks whether the optional holds a value, not whether that value is true; only after it
    // may the result be dereferenced.
    if (!config.checkMatches) {
        return "present, not compared";
    }
    return *config.checkMatches ? "present, matches" : "present, does not match";
}

// Adds to the caller's text. An empty label, destination or command shows as "(none)", so that it
// differs from a value that failed to print.
void AppendConfigText(std::string* out, const ConfigReport& config) {
    const std::string indent = "               ";
    *out += "  caption      " + config.caption + "\n";
    *out += "  label        " + (config.label.empty() ? "(none)" : config.label) + "\n";
    *out += "  destination  " + (config.destination.empty() ? "(none)" : config.destination) +
            " -> " + config.destinationExpanded + "\n";
    *out += "  command      " + (config.command.empty() ? "(none)" : config.command) + "\n";
    // The same words go into the JSON array, so both forms agree on the flags.
    const std::vector<std::string> flags = FlagWords(config.flags);
    *out += "  flags        " + (flags.empty() ? "(none)" : Join(flags, ", ")) + "\n";
    *out += "  attributes   " + std::to_string(config.attrMode) +
            (config.attrMode != 0 ? " (cleared after extraction)" : " (kept as stored)") + "\n";
    *out += "  check word   " + CheckWordText(config) + "\n";
}

// The field widths match the heading line in RenderText; change the two together.
std::string MemberRow(const MemberReport& member) {
    // Only the short columns pass through the fixed buffer. The name and the DOS path are added
    // afterwards as strings, so a long one is not cut off.
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "  %-5s %10u %10u %6s  %s  %-4s  %04X  ",
                  member.method.c_str(), member.packed, member.size, Ratio(member).c_str(),
                  DosStampText(member.date, member.time).c_str(),
                  AttributeLetters(member.attributes).c_str(), member.crc);
    return numbers + member.name + " -> " + member.dosPath.value_or("(no path)");
}

// ---- JSON ----

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned, so the bytes of a UTF-8 sequence stay at 0x80 or above. As signed chars
    // they could be negative and fall into the control character branch below.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Keeps "no value" apart from "empty": none gives null, an empty string gives a pair of quotes.
std::string QuotedOrNull(const std::optional<std::string>& text) {
    return text ? Quoted(*text) : "null";
}

// Unlike the text form, empty strings stay empty here and the attribute mode is a bare number. The
// comparison result is true, false or null when nothing was compared.
std::string ConfigJson(const ConfigReport& config) {
    std::string flags;
    for (const std::string& word : FlagWords(config.flags)) {
        flags += (flags.empty() ? "" : ",") + Quoted(word);
    }
    return "{\"caption\":" + Quoted(config.caption) + ",\"label\":" + Quoted(config.label) +
           ",\"destination\":" + Quoted(config.destination) +
           ",\"destination_expanded\":" + Quoted(config.destinationExpanded) +
           ",\"command\":" + Quoted(config.command) + ",\"flags\":[" + flags +
           "],\"attribute_mode\":" + std::to_string(config.attrMode) +
           ",\"check_word\":" + (config.checkWord ? "true" : "false") + ",\"check_word_matches\":" +
           (config.checkMatches ? (*config.checkMatches ? "true" : "false") : "null") + "}";
}

// The keys up to "crc" appear in every mode; the later ones depend on what the mode did. The
// attributes and the CRC are decimal numbers here, not letters and hex as in the text.
std::string MemberJson(const MemberReport& member, Mode mode) {
    std::string json =
        "{\"name\":" + Quoted(member.name) + ",\"dos_path\":" + QuotedOrNull(member.dosPath) +
        ",\"method\":" + Quoted(member.method) + ",\"packed\":" + std::to_string(member.packed) +
        ",\"size\":" + std::to_string(member.size) +
        ",\"time\":" + Quoted(DosStampText(member.date, member.time)) +
        ",\"attributes\":" + std::to_string(member.attributes) +
        ",\"crc\":" + std::to_string(member.crc);
    // Listing does nothing to a member, so it has no outcome to report.
    if (mode != Mode::List) {
        json += ",\"status\":" + Quoted(StatusWord(member.status));
        // In the report an empty string means "no cause"; readers of the JSON get null for it. The
        // two paths below follow the same rule.
        json += ",\"cause\":" + QuotedOrNull(member.cause.empty()
                                                 ? std::nullopt
                                                 : std::optional<std::string>(member.cause));
    }
    if (mode == Mode::Extract) {
        json += ",\"host_path\":" + QuotedOrNull(member.hostPath.empty()
                                                     ? std::nullopt
                                                     : std::optional<std::string>(member.hostPath));
        json += ",\"kept_as\":" + QuotedOrNull(member.keptAs.empty()
                                                   ? std::nullopt
                                                   : std::optional<std::string>(member.keptAs));
    }
    return json + "}";
}

// ---- Text of the test and extract modes ----

size_t CountStatus(const ImageReport& report, MemberStatus status) {
    size_t count = 0;
    for (const MemberReport& member : report.members) {
        count += member.status == status ? 1 : 0;
    }
    return count;
}

// Directories count here as well; only the notice member is left out.
size_t CountFiles(const ImageReport& report) {
    size_t count = 0;
    for (const MemberReport& member : report.members) {
        count += member.notice ? 0 : 1;
    }
    return count;
}

// Judged by the drive letter alone: "d:/OUT/A.TXT" is inside, "C:/A.TXT" is outside. A path of
// fewer than two characters counts as outside, and the length test keeps the indexing within
// bounds.
bool OutsideTheOutputFolder(const MemberReport& member) {
    const std::string& path = member.programPath;
    return !(path.size() >= 2 && (path[0] == 'D' || path[0] == 'd') && path[1] == ':');
}

std::string TestText(const ImageReport& report, Verbosity verbosity) {
    std::string out;
    if (verbosity == Verbosity::Verbose) {
        for (const MemberReport& member : report.members) {
            if (member.notice || member.directory) {
                continue;
            }
            out += member.status == MemberStatus::Ok ? "ok      " : "FAILED  ";
            out += member.name;
            out += member.cause.empty() ? "\n" : ": " + member.cause + "\n";
        }
    }
    // Checked after the verbose lines, so results gathered before the error are still shown; the
    // totals are not.
    if (report.error) {
        out += report.image + ": not tested: " + *report.error + "\n";
        return out;
    }
    const size_t failed = CountStatus(report, MemberStatus::Failed);
    // The total is built from the two outcomes of a test, so members with another status do not
    // count as tested.
    const size_t tested = CountStatus(report, MemberStatus::Ok) + failed;
    out += report.image + ": " + std::to_string(tested) + " members tested, " +
           (failed == 0 ? "all OK" : std::to_string(failed) + " failed") + "\n";
    return out;
}

std::string ExtractText(const ImageReport& report, Verbosity verbosity) {
    std::string out = report.image + " -> " + report.outDir + ": ";
    // With an error and nothing written, one line with the reason replaces the counts. Once at
    // least one member was extracted, the counts are printed and the error comes last as
    // "stopped".
    if (report.error && CountStatus(report, MemberStatus::Extracted) == 0) {
        return out + "nothing extracted: " + *report.error + "\n";
    }
    out += std::to_string(CountStatus(report, MemberStatus::Extracted)) + " extracted, " +
           std::to_string(CountStatus(report, MemberStatus::Kept)) + " kept, " +
           std::to_string(CountStatus(report, MemberStatus::Failed)) + " failed";
    // Mentioned only when the run ended early, to keep the usual line short.
    const size_t skipped = CountStatus(report, MemberStatus::Skipped);
    if (skipped != 0) {
        out += ", " + std::to_string(skipped) + " not reached";
    }
    out += " (of " + std::to_string(CountFiles(report)) + ")\n";
    if (report.notice) {
        out += "  notice (answered Yes): " + Indented(*report.notice, "    ") + "\n";
    }
    for (const MemberReport& member : report.members) {
        if (member.notice) {
            continue;
        }
        const std::string where = member.name + " -> " + member.hostPath;
        // Kept, failed and outside members are named at any verbosity, because the user may need
        // to act on them. The outside test has to precede the verbose one, or such a member would
        // be shown as an ordinary extraction.
        if (member.status == MemberStatus::Kept) {
            out += "  kept (existing file): " + where + "\n";
        } else if (member.status == MemberStatus::Failed) {
            out += "  failed: " + where + ": " + member.cause + "\n";
        } else if (member.status == MemberStatus::Extracted && OutsideTheOutputFolder(member)) {
            out += "  outside the output folder: " + where + "\n";
        } else if (member.status == MemberStatus::Extracted && verbosity == Verbosity::Verbose) {
            out += "  extracted: " + where + "\n";
        }
    }
    if (report.commandNotStarted) {
        out += "  command after extraction, not started: " + *report.commandNotStarted + "\n";
    }
    if (report.error) {
        out += "  stopped: " + *report.error + "\n";
    }
    return out;
}

} // namespace

// The date packs years since 1980, month and day in 7, 4 and 5 bits; the time packs hour, minute
// and half seconds in 5, 6 and 5. Date 0x5A21 with time 0x6000 gives "2025-01-01 12:00:00".
// Nothing is range checked, so a zero date prints "1980-00-00".
std::string DosStampText(uint16_t date, uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9),
                  (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu,
                  (time & 0x1Fu) * 2);
    return text;
}

std::vector<std::string> FlagWords(uint8_t flags) {
    std::vector<std::string> words;
    if (flags & FLAG_AUTO_START) {
        words.push_back("auto-start");
    }
    if (flags & FLAG_OVERWRITE_ALL) {
        words.push_back("overwrite-all");
    }
    if (flags & FLAG_CHECK_WORD) {
        words.push_back("check-word");
    }
    // Visits each remaining bit of the byte, so no set flag goes unseen: 0x09 gives "auto-start"
    // and "0x08".
    for (unsigned bit = 0x08; bit <= 0x80; bit <<= 1) {
        if (flags & bit) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X", bit);
            words.push_back(text);
        }
    }
    return words;
}

// Verbosity matters only to the test and extract forms; a listing is the same at either level.
std::string RenderText(const ImageReport& report, Verbosity verbosity) {
    if (report.mode == Mode::Test) {
        return TestText(report, verbosity);
    }
    if (report.mode == Mode::Extract) {
        return ExtractText(report, verbosity);
    }
    std::string out = report.image + "\n";
    if (report.config) {
        AppendConfigText(&out, *report.config);
    }
    // The indent is as wide as the label column, so later lines of the notice start under its
    // first.
    if (report.notice) {
        out += "  notice       " + Indented(*report.notice, "               ") + "\n";
    }
    // An image that failed before any member was read gets no heading over an empty table.
    if (!report.members.empty()) {
        out += "  METHOD    PACKED       SIZE  RATIO  STAMP                ATTR  CRC   NAME -> "
               "DOS PATH\n";
    }
    for (const MemberReport& member : report.members) {
        if (!member.notice) {
            out += MemberRow(member) + "\n";
        }
    }
    if (report.error) {
        out += "  error        " + *report.error + "\n";
    }
    return out;
}

// Missing parts are written as null rather than left out, so the top-level keys depend only on the
// mode.
std::string RenderJson(const ImageReport& report) {
    std::string members;
    for (const MemberReport& member : report.members) {
        if (!member.notice) {
            // Each member object is non-empty, so the text so far tells whether a comma is due,
            // even after a skipped notice member.
            members += (members.empty() ? "" : ",") + MemberJson(member, report.mode);
        }
    }
    std::string json = "{\"image\":" + Quoted(report.image) +
                       ",\"config\":" + (report.config ? ConfigJson(*report.config) : "null") +
                       ",\"notice\":" + QuotedOrNull(report.notice) + ",\"members\":[" + members +
                       "],\"error\":" + QuotedOrNull(report.error);
    if (report.mode == Mode::Extract) {
        json += ",\"output\":" + Quoted(report.outDir) +
                ",\"command_not_started\":" + QuotedOrNull(report.commandNotStarted);
    }
    // The newline ends the object's line, so the results of several images can follow each other
    // one per line.
    return json + ",\"exit_code\":" + std::to_string(report.exitCode) + "}\n";
}

} // namespace quorvane::batch
