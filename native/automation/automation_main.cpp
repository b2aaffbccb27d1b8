// The test build: the same program with a control pipe for the desktop end-to-end tests.
// It is never shipped; the program itself takes no option and has no automation.
#include "app/run.h"
#include "shell/automation_pipe.h"

int main() {
  lumora::run_with(
      {[](lumora::shell::Shell& shell, const std::string& key) { lumora::shell::start_control_pipe(shell, key); },
       lumora::shell::hold_request});
}
