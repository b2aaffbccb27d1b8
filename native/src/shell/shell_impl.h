#pragma once

// The GTK/WebKitGTK side of the shell. Internal to src/shell/.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "channel/channel_message.h"
#include "shell/caret_blink.h"
#include "shell/glib_ptr.h"
#include "shell/shell.h"

namespace lumora::shell {

class ShellImpl;

// Answers one page call exactly once, at once or later (a dialog's answer).
//
// The engine makes every script-message value in one JSC context of its own, which it drops
// after some ten seconds unused and makes anew at the next message. A reply made in a dropped
// context crosses into the new one, and the last unref of the old one, from here, destroys
// its JS engine while the new one runs: the process crashed there. So a reply keeps no
// context: it answers in the context of the message being handled, or, when none is, in the
// one the engine hands the result of a script it has just run in the page.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, ShellImpl& shell);
  Reply(Reply&&) noexcept;
  Reply& operator=(Reply&&) = delete;
  ~Reply();
  void value(const std::string& json);
  void error(const std::string& message);

 private:
  void send(const std::string& text);
  WebKitScriptMessageReply* reply_;
  ShellImpl* shell_;
};

// While a script message is being handled: the engine's context of that message, which the
// engine keeps for at least that long.
class MessageContextScope {
 public:
  explicit MessageContextScope(JSCContext* context);
  ~MessageContextScope();
  MessageContextScope(const MessageContextScope&) = delete;
  MessageContextScope& operator=(const MessageContextScope&) = delete;
  // The context of the message being handled on the main thread, if any.
  static JSCContext* current();

 private:
  JSCContext* previous_;
};

using PluginCommand = std::function<void(ShellImpl&, const nlohmann::json& args, Reply reply)>;

// The plugin commands this shell answers, by command key.
const std::map<std::string, PluginCommand, std::less<>>& plugin_commands();

// The dialog plugin's open (files or a folder) and save dialogs.
void dialog_open(ShellImpl& shell, const nlohmann::json& args, Reply reply);
void dialog_save(ShellImpl& shell, const nlohmann::json& args, Reply reply);

// Reads the desktop's light or dark preference, hands it to the web engine and answers the
// theme both will show. Call before the web view exists.
std::optional<app::Theme> settle_system_theme();

// Text fields that ask for spell checking get it in the languages of the user's locale.
void enable_spell_checking(WebKitWebContext* context);

class ShellImpl final : public Application, public Shell, public app::RunningApp, public HostWindow {
 public:
  ShellImpl(app::AppContext context, std::vector<Plugin> plugins, CommandHandler handler, SetupHook setup,
            AutomationHooks automation);
  ~ShellImpl() override;

  // Application
  int run() override;
  // Shell (test build)
  void evaluate(const std::string& body, const std::string& world,
                std::function<void(bool, std::string)> done) override;
  void navigate(const std::string& uri) override;
  void request_close() override;
  std::string window_state_json() override;
  void observe(std::function<void(const std::string&, const std::string&)> observer) override {
    observer_ = std::move(observer);
  }
  // RunningApp
  std::shared_ptr<app::WindowHandle> find_webview_window(std::string_view label) override;
  std::optional<app::IconImage> decode_png(std::span<const unsigned char> bytes) override;
  const app::AppContext& context() const override { return context_; }
  // HostWindow
  const std::string& label() const override { return label_; }
  void run_on_main_thread(std::function<void()> work) override;
  void eval_script(const std::string& script) override;
  void* native_webview() override { return view_; }

  // Window operations the plugins and the setup hook use (main thread).
  bool alive() const { return window_ != nullptr; }
  GtkWindow* gtk_window() { return GTK_WINDOW(window_); }
  WebKitWebView* web_view() { return view_; }
  bool set_window_background(const GdkRGBA& colour);
  bool set_webview_background(const GdkRGBA& colour);
  bool set_icon_rgba(const app::IconImage& icon);
  void show_window();
  void focus_window();
  void destroy_window();
  std::optional<app::Theme> window_theme() const { return theme_; }
  bool has_plugin(Plugin p) const;

  // Page events.
  void add_listener(const std::string& event, std::int64_t id);
  void remove_listener(const std::string& event, std::int64_t id);
  void emit_to_page(const std::string& event, const nlohmann::json& payload);

 private:
  void create_window();
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void route(channel::ChannelCall& call, Reply reply);
  void serve(WebKitURISchemeRequest* request);
  void start_serving(WebKitURISchemeRequest* request);
  void on_load_changed(WebKitLoadEvent event);
  bool on_delete_event();
  void close_taken_up();
  void ask_close_unanswered();
  void install_drag_and_drop();
  friend struct SignalThunks;
  friend struct DragState;
  friend struct DragThunks;

  app::AppContext context_;
  std::vector<Plugin> plugins_;
  CommandHandler handler_;
  SetupHook setup_;
  AutomationHooks automation_;
  std::string label_ = "main";
  std::string channel_key_;
  std::optional<app::Theme> theme_;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  g_object_ptr<WebKitWebContext> web_context_;
  g_object_ptr<WebKitUserContentManager> content_manager_;
  GtkCssProvider* window_css_ = nullptr;
  std::string committed_uri_;
  std::map<std::string, std::set<std::int64_t>> listeners_;
  // A held close the page has not yet taken up, the timer that asks about it and that question.
  bool close_unanswered_ = false;
  guint close_watch_ = 0;
  GtkWidget* close_question_ = nullptr;
  struct DragState* drag_ = nullptr;
  std::function<void(const std::string&, const std::string&)> observer_;
  std::unique_ptr<CaretBlinkFollower> caret_blink_;
};

}  // namespace lumora::shell
