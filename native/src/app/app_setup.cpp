#include "app/app_setup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace lumora::app {

Rgba background_for(std::optional<Theme> theme) { return theme == Theme::Dark ? kDarkBackground : kLightBackground; }

void app_setup(RunningApp& app) {
  std::shared_ptr<WindowHandle> window = app.find_webview_window("main");
  if (!window) return;
  window->set_background_color(background_for(window->theme()));
  if (auto png = app.context().files.lookup("/favicon.png")) {
    if (auto icon = app.decode_png(*png)) window->set_icon(*icon);
  }
  try {
    std::thread(show_main_window_fallback, window, kRevealFallbackSeconds).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
    std::abort();
  }
}

void show_main_window_fallback(std::shared_ptr<WindowHandle> window, int delay_seconds) {
  std::this_thread::sleep_for(std::chrono::seconds(delay_seconds));
  const std::optional<bool> visible = window->is_visible();
  if (!visible || *visible) return;
  window->show();
  window->set_focus();
}

}  // namespace lumora::app
