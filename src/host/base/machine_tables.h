// The machine's state lives in tables, one per concern (drives, handles, searches, memory,
// windows, the queue, resources, device contexts). Each is made through MachineTable, which
// registers it, so that one call, ResetMachineTables, returns every table to its state at start:
// a stopped machine keeps nothing of the run before it, whichever tables that run touched.
#pragma once

#include <functional>

namespace host {

// Adds a reset to the list ResetMachineTables runs, for a table whose reset must do more than
// start afresh (closing descriptors, say).
void RegisterTableReset(std::function<void()> reset);
// Runs every registered reset, in the order the tables were first used.
void ResetMachineTables();

// The one table of type T: made on first use and registered, so that ResetMachineTables
// replaces it with a freshly made T.
template <typename T>
T& MachineTable() {
    static T table;
    static const bool registered = (RegisterTableReset([] { table = T{}; }), true);
    (void)registered;
    return table;
}

} // namespace host
