#pragma once

#include <functional>
#include <string>

namespace lumora {

// The program's view of a shell window, free of any platform type. The shell
// implements it; commands that need the calling window (printing) receive it.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  virtual const std::string& label() const = 0;
  // Runs `work` on the main thread: at once when called there, else queued.
  virtual void run_on_main_thread(std::function<void()> work) = 0;
  // Runs a script in the window's top page (main thread only).
  virtual void eval_script(const std::string& script) = 0;
  // The platform web view (WebKitWebView* on GTK); only a platform file may cast it.
  virtual void* native_webview() = 0;
};

}  // namespace lumora
