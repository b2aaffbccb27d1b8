#include "shell/caret_blink.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace lumora::shell {
namespace {

constexpr const char* kBlink = "gtk-cursor-blink";
constexpr const char* kCycle = "gtk-cursor-blink-time";
constexpr const char* kTimeout = "gtk-cursor-blink-timeout";

// GTK's own defaults stand where there are no settings at all.
std::string read_settings(GtkSettings* settings) {
  gboolean blink = TRUE;
  gint cycle_ms = 1200;
  gint timeout_s = 10;
  if (settings) g_object_get(settings, kBlink, &blink, kCycle, &cycle_ms, kTimeout, &timeout_s, nullptr);
  nlohmann::json value = {{"blink", blink != FALSE}, {"cycleMs", std::max(cycle_ms, 100)}};
  // GTK's "never stop" is the largest integer.
  value["timeoutMs"] = timeout_s == G_MAXINT ? nlohmann::json(nullptr)
                                             : nlohmann::json(static_cast<std::int64_t>(std::max(timeout_s, 0)) * 1000);
  return value.dump();
}

std::string assignment(const std::string& value) { return "window.__LUMORA_CARET_BLINK__ = " + value + ";"; }

}  // namespace

CaretBlinkFollower::CaretBlinkFollower(WebKitUserContentManager* content, std::string pattern, GtkWindow* window,
                                       std::function<void(const std::string&)> run_in_page)
    : content_(content),
      pattern_(std::move(pattern)),
      window_(window),
      run_in_page_(std::move(run_in_page)),
      settings_(gtk_settings_get_default()) {
  publish();
  if (!settings_) return;
  const char* properties[] = {kBlink, kCycle, kTimeout};
  for (int i = 0; i < 3; i++) {
    const std::string signal = std::string("notify::") + properties[i];
    settings_handlers_[i] = g_signal_connect(settings_, signal.c_str(), G_CALLBACK(settings_changed), this);
  }
  window_handler_ = g_signal_connect(window_, "notify::is-active", G_CALLBACK(activity_changed), this);
  g_object_weak_ref(G_OBJECT(window_), window_gone, this);
  hold_engine_caret(gtk_window_is_active(window_));
}

CaretBlinkFollower::~CaretBlinkFollower() {
  for (gulong handler : settings_handlers_)
    if (handler) g_signal_handler_disconnect(settings_, handler);
  if (window_ && window_handler_) {
    g_signal_handler_disconnect(window_, window_handler_);
    g_object_weak_unref(G_OBJECT(window_), window_gone, this);
  }
  hold_engine_caret(false);
  if (script_) webkit_user_script_unref(script_);
}

void CaretBlinkFollower::hold_engine_caret(bool hold) {
  if (!settings_ || hold == holding_) return;
  setting_ = true;
  if (hold) {
    // Blinking on, and a cycle of some three weeks: the engine's blink timer never comes due.
    g_object_set(settings_, kBlink, TRUE, kCycle, G_MAXINT, nullptr);
  } else {
    // The desktop's values come back, for the program's own dialogs among others.
    gtk_settings_reset_property(settings_, kBlink);
    gtk_settings_reset_property(settings_, kCycle);
  }
  setting_ = false;
  holding_ = hold;
  // Changes the desktop made meanwhile were masked by the hold.
  if (!hold) publish();
}

void CaretBlinkFollower::publish() {
  // While the engine's caret is held, the blink and cycle settings are ours, not the desktop's.
  if (holding_) return;
  const std::string value = read_settings(settings_);
  if (value == published_) return;
  const bool first = published_.empty();
  published_ = value;
  if (script_) {
    webkit_user_content_manager_remove_script(content_, script_);
    webkit_user_script_unref(script_);
  }
  const gchar* allow[] = {pattern_.c_str(), nullptr};
  script_ = webkit_user_script_new(assignment(value).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, script_);
  if (!first) run_in_page_(assignment(value) + " window.dispatchEvent(new Event(\"lumora:caret-blink\"));");
}

void CaretBlinkFollower::settings_changed(GtkSettings*, GParamSpec*, CaretBlinkFollower* self) {
  if (!self->setting_) self->publish();
}

void CaretBlinkFollower::window_gone(gpointer self, GObject*) {
  static_cast<CaretBlinkFollower*>(self)->window_ = nullptr;
}

void CaretBlinkFollower::activity_changed(GtkWindow* window, GParamSpec*, CaretBlinkFollower* self) {
  self->hold_engine_caret(gtk_window_is_active(window));
}

}  // namespace lumora::shell
