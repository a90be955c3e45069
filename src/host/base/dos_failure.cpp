/*
 * Keeps a single record of the latest failed DOS call beside a running call number. Each failure
 * is stamped with the number current when it is noted, and a box gets a cause only while the two
 * still match. Lookups that fill in paths and reason may be left pending in the record, and run
 * when it is first read through LastDosFailure or TakeCauseForBox.
 */
#include "base/dos_failure.h"

#include "base/code_page.h"
#include "base/host_notes.h"

#include <utility>

namespace host {
namespace {

struct FailureState {
    uint64_t call = 0;
    std::optional<DosFailure> last;
    bool lastShown = false; // a box already took the last failure as its cause
};

FailureState& Failures() {
    static FailureState state;
    return state;
}

} // namespace

std::string DosFailure::Text() const {
    std::string text = "cannot " + function;
    const std::string& path = shownPath.empty() ? dosPath : shownPath;
    if (!path.empty()) {
        text += " " + AnsiToUtf8(path);
    }
    if (!hostPath.empty()) {
        text += " (" + HostPathForUser(hostPath) + ")";
    }
    return text + ": " + reason;
}

uint64_t BeginDosCall() {
    return ++Failures().call;
}

void NoteDosFailure(DosFailure failure) {
    failure.call = Failures().call;
    Failures().last = std::move(failure);
    Failures().lastShown = false;
}

void DescribePendingFailure() {
    FailureState& state = Failures();
    if (!state.last || !state.last->describe) {
        return;
    }
    // Taken out first: the lookup it makes may itself report a change of the host.
    std::function<void(DosFailure&)> describe = std::move(state.last->describe);
    // A moved-from std::function need not be empty, so it is cleared by hand; a nested call then
    // finds nothing pending and returns.
    state.last->describe = nullptr;
    describe(*state.last);
}

DosFailure& RecordDosFailure() {
    FailureState& state = Failures();
    if (!state.last) {
        state.last.emplace();
    }
    DosFailure& failure = *state.last;
    failure.function.clear();
    failure.dosPath.clear();
    failure.hostPath.clear();
    failure.dosError = 0;
    failure.reason.clear();
    failure.shownPath.clear();
    // A lookup left over from the earlier failure would otherwise overwrite the new record's paths
    // and reason.
    failure.describe = nullptr;
    failure.call = state.call;
    state.lastShown = false;
    return failure;
}

const DosFailure* LastDosFailure() {
    DescribePendingFailure();
    return Failures().last ? &*Failures().last : nullptr;
}

std::string DescribeDosFailure(const DosFailure& failure) {
    return failure.Text();
}

std::optional<std::string> TakeCauseForBox() {
    FailureState& state = Failures();
    // A failure stamped 7 yields no cause once BeginDosCall has counted to 8, even if call 8
    // succeeded.
    if (!state.last || state.lastShown || state.last->call != state.call) {
        return std::nullopt;
    }
    state.lastShown = true;
    // Must come before Text(), which only joins the fields as they stand and runs no lookup.
    DescribePendingFailure();
    return state.last->Text();
}

void NoteMemoryExhausted(uint64_t wanted, uint64_t left, uint64_t budget) {
    DosFailure failure;
    failure.function = "allocate " + std::to_string(wanted) + " bytes of global memory";
    // The division rounds down: a budget of 1536 bytes reads as 1 KiB.
    failure.reason = "the machine has " + std::to_string(budget / 1024) + " KiB (--memory) and " +
                     std::to_string(left) + " bytes are left";
    NoteDosFailure(std::move(failure));
}

void ClearDosFailure() {
    Failures().last.reset();
    Failures().lastShown = false;
}

void ResetDosFailures() {
    Failures() = FailureState();
}

} // namespace host
