#pragma once

// The desktop web-view shell: one window with one web view, the embedded files served on
// the app origin, the command channel checked against the permission table, the dialog
// and opener plugins. No platform type appears here.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_setup.h"
#include "app/config.h"
#include "commands/dispatcher.h"
#include "core/result.h"

namespace lumora::shell {

enum class Plugin { Dialog, Opener };

using CommandHandler = std::function<std::optional<commands::CommandAnswer>(const commands::CommandCall&)>;
using SetupHook = std::function<void(app::RunningApp&)>;

// Hooks of the test build only: the shipped program never sets them.
struct AutomationHooks {
  // Called on the main thread once the window exists, with the channel key; starts the
  // test build's control pipe.
  std::function<void(class Shell&, const std::string& channel_key)> attach;
  // Asked before an app-origin file is served, with its path: true holds the answer back until
  // the test calls `serve` (a file arriving late, on the test's cue).
  std::function<bool(const std::string& path, std::function<void()> serve)> hold;
};

class Application {
 public:
  virtual ~Application() = default;
  // Runs the event loop on the calling thread until the last window is gone.
  virtual int run() = 0;
};

class Builder {
 public:
  static Builder with_defaults();
  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(CommandHandler handler);
  Builder& setup(SetupHook hook);
  Builder& automation(AutomationHooks hooks);
  Result<std::unique_ptr<Application>> build(app::AppContext context);

 private:
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  AutomationHooks automation_;
};

// What the test build's control pipe may do with the running shell (main thread only).
class Shell {
 public:
  virtual ~Shell() = default;
  // Runs `body` as an async function in the top page, in the page's world or the named
  // one; `done` gets (ok, JSON or message).
  virtual void evaluate(const std::string& body, const std::string& world,
                        std::function<void(bool, std::string)> done) = 0;
  virtual void navigate(const std::string& uri) = 0;
  virtual void request_close() = 0;
  // {"title","visible","xid","x","y","width","height","uri"} of the window `main`.
  virtual std::string window_state_json() = 0;
  // Told of "shown" (the window mapped), "loaded" (a page finished loading, with its uri) and
  // "title" (the window's title changed, with the new title).
  virtual void observe(std::function<void(const std::string& event, const std::string& detail)> observer) = 0;
};

// Fatal start-up failure: the report on standard error, then abort without cleanup.
[[noreturn]] void fatal(const std::string& report);

}  // namespace lumora::shell
