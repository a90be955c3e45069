// The last DOS call that failed, so that the host can name the real file and cause beside the
// program's own message ("Open Error" and the image's name).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct DosFailure {
    std::string function; // "create", "open", "write"
    std::string dosPath;  // the path as the program passed it (ANSI); empty for a handle call
    std::string hostPath; // where the path landed; empty when it resolved nowhere
    uint16_t dosError = 0;
    std::string reason; // the host's words for the cause, "the file is read-only"
};

// Remembers a failed call, replacing the one before.
void NoteDosFailure(DosFailure failure);
// The last failed call since the start or the last ClearDosFailure; null when there is none.
const DosFailure* LastDosFailure();
void ClearDosFailure();
// "cannot create D:\OUT\A.TXT (out/OUT/A.TXT): the file is read-only", UTF-8.
std::string DescribeDosFailure(const DosFailure& failure);
// The host's words for an errno: strerror's text in lower case, a few with DOS's own words.
std::string ReasonFromErrno(int error);

} // namespace host
