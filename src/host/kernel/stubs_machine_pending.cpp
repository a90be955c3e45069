// Placeholders until the real services land; each is replaced by its implementation.

#include "host/machine.h"

#include <cstdlib>

namespace host {
bool StartMachine(const MachineOptions&, std::string*) { return {}; }
void StopMachine() {}
void AddTaskExitHook(std::function<void(int)>) {}
[[noreturn]] void ExitTask(int) { std::abort(); }
std::string AnsiToUtf8(const std::string&) { return {}; }
std::string Utf8ToAnsi(const std::string&) { return {}; }
bool ResolveDosPath(const char*, std::string*) { return {}; }
} // namespace host
