#pragma once

#include <functional>
#include <string>

#include "shell/shell.h"

namespace lumora::shell {

// The test build's control pipe: one JSON request a line on standard input, one answer a
// line on standard output prefixed with "@@lumora ". Requests:
//   {"id":1,"op":"eval","body":"return 1+1"}   runs an async function body in the top page
//                                               ("world": a script world's name, else the page's)
//   {"id":2,"op":"state"}                      window title, visibility, X id, geometry, uri
//   {"id":3,"op":"navigate","uri":"..."}       loads another address in the web view
//   {"id":4,"op":"close"}                      asks the window to close, as its close button
//   {"id":5,"op":"release"}                    serves the files held back (see hold_request)
// Unprompted lines: {"event":"ready","key":...}, {"event":"shown"}, {"event":"loaded","uri":...}.
// When standard input ends (the test runner is gone) the process ends with status 3.
void start_control_pipe(Shell& shell, const std::string& channel_key);

// Holds back the app-origin files whose path starts with LUMORA_TEST_HOLD (when set) until the
// pipe's "release": a test's way of making a file arrive late. True when `serve` was kept.
bool hold_request(const std::string& path, std::function<void()> serve);

}  // namespace lumora::shell
