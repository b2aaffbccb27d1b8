#pragma once

#include "shell/shell.h"

namespace lumora {

// Starts the shell, runs the event loop and ends the process with its exit status.
[[noreturn]] void run();
[[noreturn]] void program_entry();
// The same start with the test build's hooks.
[[noreturn]] void run_with(shell::AutomationHooks automation);

}  // namespace lumora
