#include "dos/existing_paths.h"

#include "dos/handles.h"

#include <cerrno>

namespace host::dos {

uint16_t ResolveExisting(const std::string& dosPath, ResolvedPath* out, struct stat* info) {
    if (uint16_t error = Resolve(dosPath, out)) {
        return error;
    }
    // A file being created lives under its temporary name until its handle closes: calls by
    // name see it there.
    std::string current = OpenFilePathFor(out->hostPath);
    if (current != out->hostPath) {
        // The run's own file (a hidden name, or the descriptor's link for an unnamed file).
        out->hostPath = current;
        out->creating = true;
        out->exists = stat(current.c_str(), &out->info) == 0;
        out->lookupErrno = out->exists ? 0 : errno;
    }
    if (!out->exists) {
        return DosErrorFromErrno(out->lookupErrno, *out);
    }
    *info = out->info;
    return 0;
}

} // namespace host::dos
