// int 21h function 4Ch: the end of the task.
#include "int21.h"
#include "kernel/machine.h"

// Exit (4Ch): runs the machine's exit hooks and ends the process with the code.
[[noreturn]] void Int21Exit(uint8_t code) {
    host::ExitTask(code);
}
