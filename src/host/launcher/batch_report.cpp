/*
 * Builds the report of one image, as text or as a JSON object, and writes it to a stream piece by
 * piece. The order is Begin, then Member for each member, then End; the head goes out once, ahead
 * of the first member or at the end, so what it shows must be set by then. Member adds to the
 * totals that End prints. The helpers only build strings and all output goes through Emit, which
 * gives up after the first failed write. Text passes through Safe and JSON strings through
 * JsonString, since names and notices come from the archive.
 */
#include "launcher/batch_report.h"

#include "base/code_page.h"
#include "base/terminal_text.h"
#include "display/json_string.h"
#include "image_format.h"

#include <cstdio>

namespace quorvane::batch {
namespace {

using host::JsonString;

// These words are the "status" values in the JSON report, so changing one changes the output
// format. The last return covers a value outside the enum.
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
    case MemberStatus::Device:
        return "device";
    case MemberStatus::Failed:
        return "failed";
    case MemberStatus::Skipped:
        return "skipped";
    case MemberStatus::NotSelected:
        return "not-selected";
    }
    return "listed";
}

// DOS attribute letters: read-only, hidden, system, directory, archive ("-" for none).
std::string AttributeLetters(uint8_t attributes) {
    static const struct {
        uint8_t bit;
        char letter;
    } LETTERS[] = {{0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x10, 'D'}, {0x20, 'A'}};
    std::string text;
    for (const auto& entry : LETTERS) {
        // Bits missing from the table, such as 0x08, are ignored; 0x21 gives "RA".
        if (attributes & entry.bit) {
            text += entry.letter;
        }
    }
    return text.empty() ? "-" : text;
}

// The packed size as a share of the full size: 50 of 200 gives "25.0%", and a member that grew
// shows more than 100%. An empty member gives "-", which avoids a division by zero.
std::string Ratio(uint64_t packed, uint64_t size) {
    if (size == 0) {
        return "-";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%",
                  100.0 * static_cast<double>(packed) / static_cast<double>(size));
    return text;
}

// The separator is left out while text is still empty, so the first word must not be empty; the
// words of FlagWords are not.
std::string Join(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// Continuation lines of a multi-line text, indented under its first.
std::string Indented(const std::string& text, const std::string& indent) {
    std::string out;
    for (char c : text) {
        // DOS line ends become a plain '\n', so no '\r' is left for the terminal filter to show.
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

// Line by line, so that the report's own line ends stay and an archive's text is shown, never
// sent to the terminal.
std::string Safe(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        out += host::TerminalSafe(text.substr(at, end - at));
        // A line end is added only where the text had one: "a\n" stays "a\n" and "a" gets none.
        out += end < text.size() ? "\n" : "";
        at = end + 1;
    }
    return out;
}

// Three states come from two fields: an unset checkMatches means the word is there but was not
// compared, which differs from a mismatch.
std::string CheckWordText(const ConfigReport& config) {
    if (!config.checkWord) {
        return "absent";
    }
    if (!config.checkMatches) {
        return "present, not compared";
    }
    return *config.checkMatches ? "present, matches" : "present, does not match";
}

// The archive's text goes in raw here; Head passes the whole block through Safe.
std::string ConfigText(const ConfigReport& config) {
    std::string out;
    out += "  caption      " + config.caption + "\n";
    out += "  label        " + (config.label.empty() ? "(none)" : config.label) + "\n";
    out += "  destination  " + (config.destination.empty() ? "(none)" : config.destination) +
           " -> " + config.destinationExpanded + "\n";
    out += "  command      " + (config.command.empty() ? "(none)" : config.command) + "\n";
    const std::vector<std::string> flags = FlagWords(config.flags);
    out += "  flags        " + (flags.empty() ? "(none)" : Join(flags, ", ")) + "\n";
    out += "  attributes   " + std::to_string(config.attrMode) +
           (config.attrMode != 0 ? " (cleared after extraction)" : " (kept as stored)") + "\n";
    out += "  check word   " + CheckWordText(config) + "\n";
    return out;
}

// The widths must match the heading line in Head. Name and path are appended outside the fixed
// buffer, so long ones are not cut.
std::string MemberRow(const MemberReport& member) {
    char numbers[128];
    std::snprintf(numbers, sizeof numbers, "  %-5s %10u %10u %6s  %s  %-4s  %04X  ",
                  member.method.c_str(), member.packed, member.size,
                  Ratio(member.packed, member.size).c_str(),
                  DosStampText(member.date, member.time).c_str(),
                  AttributeLetters(member.attributes).c_str(), member.crc);
    return numbers + member.name + " -> " + member.dosPath.value_or("(no path)");
}

// An absent value gives null, while one that is present but empty stays an empty string.
std::string QuotedOrNull(const std::optional<std::string>& text) {
    return text ? JsonString(*text, host::StrayBytes::Replace) : "null";
}

// For a plain string, empty itself stands for absent and gives null.
std::string QuotedOrNull(const std::string& text) {
    return text.empty() ? "null" : JsonString(text, host::StrayBytes::Replace);
}

// Stray bytes are replaced here, so a name that is not valid UTF-8 loses them; name_bytes in
// MemberJson carries the originals.
std::string Quoted(const std::string& text) {
    return JsonString(text, host::StrayBytes::Replace);
}

// check_word tells whether the word is present; check_word_matches is null when no comparison was
// made, so a reader can tell that from false.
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

std::string MemberJson(const MemberReport& member) {
    std::string json = "{\"name\":" + Quoted(member.name);
    // Present only when NameForReport found that the name is not valid UTF-8.
    if (!member.nameBytes.empty()) {
        json += ",\"name_bytes\":" + Quoted(member.nameBytes);
    }
    // Attributes and CRC are plain decimal numbers here: a CRC that MemberRow shows as 1A2B is
    // 6699 in JSON.
    json +=
        ",\"dos_path\":" + QuotedOrNull(member.dosPath) +
        ",\"is_dir\":" + (member.directory ? "true" : "false") +
        ",\"method\":" + Quoted(member.method) + ",\"packed\":" + std::to_string(member.packed) +
        ",\"size\":" + std::to_string(member.size) +
        ",\"time\":" + Quoted(DosStampText(member.date, member.time)) +
        ",\"attributes\":" + std::to_string(member.attributes) +
        ",\"crc\":" + std::to_string(member.crc) +
        ",\"status\":" + Quoted(StatusWord(member.status)) +
        ",\"cause\":" + QuotedOrNull(member.cause) +
        ",\"host_path\":" + QuotedOrNull(member.hostPath) +
        ",\"kept_as\":" + QuotedOrNull(member.keptAs) + ",\"note\":" + QuotedOrNull(member.note);
    return json + "}";
}

std::string TotalsJson(const Totals& t) {
    return "{\"files\":" + std::to_string(t.files) + ",\"folders\":" + std::to_string(t.folders) +
           ",\"packed\":" + std::to_string(t.packed) + ",\"size\":" + std::to_string(t.size) +
           ",\"ok\":" + std::to_string(t.ok) +
           ",\"extracted_files\":" + std::to_string(t.extractedFiles) +
           ",\"extracted_folders\":" + std::to_string(t.extractedFolders) +
           ",\"kept\":" + std::to_string(t.kept) + ",\"devices\":" + std::to_string(t.devices) +
           ",\"failed\":" + std::to_string(t.failed) + ",\"skipped\":" + std::to_string(t.skipped) +
           ",\"not_selected\":" + std::to_string(t.notSelected) + "}";
}

// D: stands for the output folder, so only the drive letter is compared: "d:\X" is inside, "C:\X"
// is outside, and a member with no DOS path counts as outside. The reference keeps the temporary
// string alive until the function returns.
bool OutsideTheOutputFolder(const MemberReport& member) {
    const std::string& path = member.dosPath.value_or("");
    return !(path.size() >= 2 && (path[0] == 'D' || path[0] == 'd') && path[1] == ':');
}

std::string Count(uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// One member's line in the text of each mode, or nothing.
std::string MemberText(const MemberReport& member, Mode mode, Verbosity verbosity) {
    if (mode == Mode::List) {
        return MemberRow(member) + "\n";
    }
    if (mode == Mode::Test) {
        // Without the verbose setting, the summary in End is the only text about a test.
        if (verbosity != Verbosity::Verbose || member.directory ||
            member.status == MemberStatus::NotSelected || member.status == MemberStatus::Listed) {
            return "";
        }
        // The cause went to standard error once; the line names the member only.
        return (member.status == MemberStatus::Ok ? "ok      " : "FAILED  ") + member.name + "\n";
    }
    const std::string where = member.name + " -> " + member.hostPath;
    // Built for any status but added only to the lines of extracted members, at normal verbosity
    // too.
    const std::string note =
        member.note.empty() ? "" : "  note: " + where + ": " + member.note + "\n";
    switch (member.status) {
    case MemberStatus::Kept:
        return "  kept (existing file): " + where + "\n";
    // There is no host file to name, so the line shows the DOS path.
    case MemberStatus::Device:
        return "  device (no file written): " + member.name + " -> " +
               member.dosPath.value_or("(no path)") + "\n";
    case MemberStatus::Failed:
        // Said on standard error already, with its cause; counted in the summary.
        return verbosity == Verbosity::Verbose ? "  failed: " + where + "\n" : "";
    case MemberStatus::Extracted:
        // Shown at normal verbosity as well, because the user would not find this file in the
        // output folder.
        if (OutsideTheOutputFolder(member)) {
            return "  outside the output folder: " + where + "\n" + note;
        }
        return (verbosity == Verbosity::Verbose ? "  extracted: " + where + "\n" : "") + note;
    // Skipped and unselected members get no line of their own; End gives their numbers.
    default:
        return "";
    }
}

// Each member counts once as a file or a folder, and its sizes are added whatever its status, so
// the size totals cover failed and unselected members too. Listed raises no status counter.
void Count(Totals* t, const MemberReport& member) {
    (member.directory ? t->folders : t->files) += 1;
    t->packed += member.packed;
    t->size += member.size;
    switch (member.status) {
    case MemberStatus::Ok:
        ++t->ok;
        break;
    case MemberStatus::Extracted:
        (member.directory ? t->extractedFolders : t->extractedFiles) += 1;
        break;
    case MemberStatus::Kept:
        ++t->kept;
        break;
    case MemberStatus::Device:
        ++t->devices;
        break;
    case MemberStatus::Failed:
        ++t->failed;
        break;
    case MemberStatus::Skipped:
        ++t->skipped;
        break;
    case MemberStatus::NotSelected:
        ++t->notSelected;
        break;
    case MemberStatus::Listed:
        break;
    }
}

} // namespace

// The date holds years since 1980 in the top 7 bits, then 4 bits of month and 5 of day; the time
// holds 5 bits of hour, 6 of minute and 5 of seconds in steps of two. 0x5A21 and 0x6B2F give
// "2025-01-01 13:25:30". The fields are not checked: two zeros give "1980-00-00 00:00:00".
std::string DosStampText(uint16_t date, uint16_t time) {
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", 1980u + (date >> 9),
                  (date >> 5) & 0x0Fu, date & 0x1Fu, time >> 11, (time >> 5) & 0x3Fu,
                  (time & 0x1Fu) * 2);
    return text;
}

// The bits with a name come first, in table order, then the other set bits as hex from low to
// high, so no set flag goes unreported.
std::vector<std::string> FlagWords(uint8_t flags) {
    static const struct {
        uint8_t bit;
        const char* word;
    } WORDS[] = {{image_format::SFX_AUTO_START, "auto-start"},
                 {image_format::SFX_OVERWRITE_ALL, "overwrite-all"},
                 {image_format::SFX_CHECK_WORD, "check-word"}};
    std::vector<std::string> words;
    uint8_t known = 0;
    for (const auto& entry : WORDS) {
        known = static_cast<uint8_t>(known | entry.bit);
        if (flags & entry.bit) {
            words.push_back(entry.word);
        }
    }
    // bit is wider than a byte so that it can reach 0x100 and end the loop; a uint8_t would wrap
    // to 0 and loop for ever.
    for (unsigned bit = 0x01; bit <= 0x80; bit <<= 1) {
        if ((flags & bit) && !(known & bit)) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X", bit);
            words.push_back(text);
        }
    }
    return words;
}

// Keeps the original bytes as hex when the converted name is not valid UTF-8: 41 FF gives "41ff".
// nameBytes is cleared first, so a reused record does not carry over the bytes of an earlier name.
void NameForReport(const std::string& ansi, MemberReport* member) {
    member->name = host::AnsiToUtf8(ansi);
    member->nameBytes.clear();
    if (!host::IsValidUtf8(member->name)) {
        static const char HEX[] = "0123456789abcdef";
        // The unsigned type keeps bytes from 0x80 up from becoming negative indexes into HEX.
        for (unsigned char byte : ansi) {
            member->nameBytes += HEX[byte >> 4];
            member->nameBytes += HEX[byte & 0x0F];
        }
    }
}

// After one short write written_ stays false and later text is dropped, so the output has no gap
// followed by more report.
void ReportWriter::Emit(const std::string& text) {
    if (text.empty() || !written_) {
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) {
        written_ = false;
    }
}

// Only stores the names; nothing is written before Head. Totals and headDone_ are not reset, so a
// writer serves one image.
void ReportWriter::Begin(const std::string& image, const std::string& outDir) {
    image_ = image;
    outDir_ = outDir;
}

// Has no effect without a configuration, and comes too late for the report once Head has printed
// it.
void ReportWriter::SetCheckMatches(std::optional<bool> matches) {
    if (config_) {
        config_->checkMatches = matches;
    }
}

void ReportWriter::Head() {
    if (headDone_) {
        return;
    }
    // Set before any return below, so a quiet report counts as begun too.
    headDone_ = true;
    if (options_.json) {
        // Leaves the object and its members array open; End closes both. This comes before the
        // check for Quiet, so JSON is written in full at any verbosity.
        Emit("{\"format\":1,\"image\":" + Quoted(image_) +
             ",\"config\":" + (config_ ? ConfigJson(*config_) : "null") +
             ",\"notice\":" + QuotedOrNull(notice_) + ",\"members\":[");
        return;
    }
    if (options_.verbosity == Verbosity::Quiet) {
        return;
    }
    std::string text;
    if (options_.mode == Mode::List) {
        text = image_ + "\n" + (config_ ? ConfigText(*config_) : "");
        if (notice_) {
            text += "  notice       " + Indented(*notice_, "               ") + "\n";
        }
        text += "  METHOD    PACKED       SIZE  RATIO  STAMP                ATTR  CRC   NAME -> "
                "DOS PATH\n";
    } else if (options_.mode == Mode::Extract && notice_) {
        text = "  notice (answered Yes): " + Indented(*notice_, "    ") + "\n";
    }
    // Test mode, or an extraction without a notice, leaves text empty, and Emit then writes
    // nothing.
    Emit(Safe(text));
}

// A member marked as the notice is left out of both the lines and the totals.
void ReportWriter::Member(const MemberReport& member) {
    if (member.notice) {
        return;
    }
    Head();
    // Counted before the verbosity is looked at, so the totals are right even when no line is
    // printed.
    Count(&totals_, member);
    if (options_.json) {
        // The comma goes before each member but the first, which keeps the array valid without
        // knowing which one is last.
        Emit((firstMember_ ? "" : ",") + MemberJson(member));
        firstMember_ = false;
        return;
    }
    if (options_.verbosity != Verbosity::Quiet) {
        Emit(Safe(MemberText(member, options_.mode, options_.verbosity)));
    }
}

void ReportWriter::End(const ImageEnd& end) {
    // Read before the calls to Head below, which set headDone_ themselves.
    const bool anyMember = headDone_;
    const Totals& t = totals_;
    if (options_.json) {
        // With no members the object has not been opened yet, and the "]" below needs its array.
        Head();
        std::string json = "]";
        // The offset can be known while the size is not; the size is then null, and without an
        // offset the whole archive entry is null.
        if (end.archiveOffset) {
            json += ",\"archive\":{\"offset\":" + std::to_string(*end.archiveOffset) +
                    ",\"size\":" + (end.archiveSize ? std::to_string(*end.archiveSize) : "null") +
                    "}";
        } else {
            json += ",\"archive\":null";
        }
        json += ",\"totals\":" + TotalsJson(t) + ",\"error\":" + QuotedOrNull(end.error);
        if (options_.mode == Mode::Extract) {
            json += ",\"output\":" + Quoted(outDir_) +
                    ",\"command_not_started\":" + QuotedOrNull(end.commandNotStarted);
        }
        Emit(json + ",\"exit_code\":" + std::to_string(end.exitCode) + "}\n");
    } else if (options_.verbosity != Verbosity::Quiet) {
        std::string text;
        if (options_.mode == Mode::List) {
            // With neither members nor a configuration there is nothing to put under the heading,
            // so just the image's name is printed.
            if (anyMember || config_) {
                Head();
            } else {
                text += image_ + "\n";
            }
            text += "  total        " + Count(t.files, "file", "files") + ", " +
                    Count(t.folders, "folder", "folders") + ", " + std::to_string(t.packed) +
                    " packed, " + std::to_string(t.size) + " unpacked, ratio " +
                    Ratio(t.packed, t.size) + "\n";
            if (end.archiveOffset) {
                text += "  archive      at offset " + std::to_string(*end.archiveOffset) +
                        (end.archiveSize ? ", " + std::to_string(*end.archiveSize) + " bytes"
                                         : std::string()) +
                        "\n";
            }
            if (end.error) {
                text += "  error        said above\n";
            }
        } else if (options_.mode == Mode::Test) {
            // An error before the first tested member would otherwise read as "0 members tested,
            // all OK".
            if (end.error && t.ok + t.failed == 0) {
                text = image_ + ": not tested (the error is said above)\n";
            } else {
                text = image_ + ": " + std::to_string(t.ok + t.failed) + " members tested, " +
                       (t.failed == 0 ? "all OK" : std::to_string(t.failed) + " failed") + "\n";
                if (end.error) {
                    text += "  stopped at the error said above\n";
                }
            }
        } else {
            text = image_ + " -> " + outDir_ + ": ";
            // Created folders count as well: an error after one folder still gives the full
            // summary, with the stop noted at its end.
            if (end.error && t.extractedFiles + t.extractedFolders == 0) {
                text += "nothing extracted (the error is said above)\n";
            } else {
                text += Count(t.extractedFiles, "file", "files") + " and " +
                        Count(t.extractedFolders, "folder", "folders") + " extracted, " +
                        std::to_string(t.kept) + " kept, " + std::to_string(t.failed) + " failed";
                // Devices, unreached and unselected members are named only when there are some;
                // extracted, kept and failed are given even at zero.
                if (t.devices != 0) {
                    text += ", " + std::to_string(t.devices) + " written to devices";
                }
                if (t.skipped != 0) {
                    text += ", " + std::to_string(t.skipped) + " not reached";
                }
                if (t.notSelected != 0) {
                    text += ", " + std::to_string(t.notSelected) + " not selected";
                }
                // The total is of members of any status, so the numbers before it can be checked
                // against it.
                text += " (of " + std::to_string(t.files + t.folders) + ")\n";
                if (end.commandNotStarted) {
                    text +=
                        "  command after extraction, not started: " + *end.commandNotStarted + "\n";
                }
                if (end.error) {
                    text += "  stopped at the error said above\n";
                }
            }
        }
        // One pass over the whole text filters the image name, the folder and the command
        // together.
        Emit(Safe(text));
    }
    // fwrite may only fill a buffer, so a full disk can first show up here. This runs in quiet
    // mode too, and written_ is final only after it.
    if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
        written_ = false;
    }
}

} // namespace quorvane::batch
