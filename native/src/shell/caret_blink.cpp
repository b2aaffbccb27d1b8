#include "shell/caret_blink.h"

#include <algorithm>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace lumora::shell {
namespace {

constexpr const char* kProperties[] = {"gtk-cursor-blink", "gtk-cursor-blink-time", "gtk-cursor-blink-timeout"};

// GTK's own defaults stand where there are no settings at all.
std::string settings_assignment(GtkSettings* settings) {
  gboolean blink = TRUE;
  gint cycle_ms = 1200;
  gint timeout_s = 10;
  if (settings) {
    g_object_get(settings, kProperties[0], &blink, kProperties[1], &cycle_ms, kProperties[2], &timeout_s, nullptr);
  }
  nlohmann::json value = {{"blink", blink != FALSE}, {"cycleMs", std::max(cycle_ms, 100)}};
  // GTK's "never stop" is the largest integer.
  value["timeoutMs"] = timeout_s == G_MAXINT ? nlohmann::json(nullptr)
                                             : nlohmann::json(static_cast<std::int64_t>(std::max(timeout_s, 0)) * 1000);
  return "window.__LUMORA_CARET_BLINK__ = " + value.dump() + ";";
}

}  // namespace

CaretBlinkFollower::CaretBlinkFollower(WebKitUserContentManager* content, std::string pattern,
                                       std::function<void(const std::string&)> run_in_page)
    : content_(content),
      pattern_(std::move(pattern)),
      run_in_page_(std::move(run_in_page)),
      settings_(gtk_settings_get_default()) {
  install_script();
  if (!settings_) return;
  for (int i = 0; i < 3; i++) {
    const std::string signal = std::string("notify::") + kProperties[i];
    handlers_[i] = g_signal_connect(settings_, signal.c_str(), G_CALLBACK(changed), this);
  }
}

CaretBlinkFollower::~CaretBlinkFollower() {
  for (gulong handler : handlers_)
    if (handler) g_signal_handler_disconnect(settings_, handler);
  if (script_) webkit_user_script_unref(script_);
}

void CaretBlinkFollower::install_script() {
  if (script_) {
    webkit_user_content_manager_remove_script(content_, script_);
    webkit_user_script_unref(script_);
  }
  const gchar* allow[] = {pattern_.c_str(), nullptr};
  script_ = webkit_user_script_new(settings_assignment(settings_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content_, script_);
}

void CaretBlinkFollower::changed(GtkSettings*, GParamSpec*, CaretBlinkFollower* self) {
  self->install_script();
  self->run_in_page_(settings_assignment(self->settings_) +
                     " window.dispatchEvent(new Event(\"lumora:caret-blink\"));");
}

}  // namespace lumora::shell
