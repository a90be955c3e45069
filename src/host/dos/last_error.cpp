/*
 * Keeps at most one failure for the whole process: noting one overwrites the one before, and
 * clearing empties the slot. The text functions work only from their arguments and never read the
 * slot.
 */
#include "dos/last_error.h"

#include "dos/code_page.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

namespace host {
namespace {

std::optional<DosFailure>& Last() {
    static std::optional<DosFailure> last;
    return last;
}

} // namespace

void NoteDosFailure(DosFailure failure) {
    Last() = std::move(failure);
}

const DosFailure* LastDosFailure() {
    // Points into the slot itself, so a later failure changes what the caller sees and a clear
    // leaves the pointer dangling.
    return Last() ? &*Last() : nullptr;
}

void ClearDosFailure() {
    Last().reset();
}

std::string DescribeDosFailure(const DosFailure& failure) {
    std::string text = "cannot " + failure.function;
    if (!failure.dosPath.empty()) {
        text += " " + AnsiToUtf8(failure.dosPath);
    }
    if (!failure.hostPath.empty()) {
        // Without a DOS path the host path stands alone; otherwise it follows in parentheses.
        text += failure.dosPath.empty() ? " " + failure.hostPath : " (" + failure.hostPath + ")";
    }
    return text + ": " + failure.reason;
}

std::string ReasonFromErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "the disk is full";
    case EFBIG:
        return "the file is larger than the host allows";
    case ENAMETOOLONG:
        return "the path is too long";
    case ENOENT:
    case ENOTDIR:
        return "a directory on the path is missing or is a file";
    default:
        break;
    }
    std::string text = std::strerror(error);
    if (!text.empty()) {
        // The cast matters because tolower is undefined for negative char values.
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

} // namespace host
