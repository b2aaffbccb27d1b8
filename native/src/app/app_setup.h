#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "app/config.h"

namespace lumora::app {

enum class Theme { Light, Dark };

// The operations the setup hook asks of a web-view window. Each may fail; failures are
// dropped by the caller. Safe to call from any thread (the shell carries them to the
// main thread).
class WindowHandle {
 public:
  virtual ~WindowHandle() = default;
  virtual std::optional<Theme> theme() = 0;
  // Window first, then the web view; false when the window's colour failed.
  virtual bool set_background_color(Rgba colour) = 0;
  virtual bool set_icon(const IconImage& icon) = 0;
  virtual std::optional<bool> is_visible() = 0;
  virtual bool show() = 0;
  virtual bool set_focus() = 0;
};

// The running application as the setup hook sees it.
class RunningApp {
 public:
  virtual ~RunningApp() = default;
  virtual std::shared_ptr<WindowHandle> find_webview_window(std::string_view label) = 0;
  virtual std::optional<IconImage> decode_png(std::span<const unsigned char> bytes) = 0;
  virtual const AppContext& context() const = 0;
};

inline constexpr Rgba kDarkBackground{16, 20, 18, 255};
inline constexpr Rgba kLightBackground{228, 234, 230, 255};
inline constexpr int kRevealFallbackSeconds = 8;

Rgba background_for(std::optional<Theme> theme);

// The setup hook: paints window and web view by theme, sets the icon from the embedded
// favicon and starts the reveal fallback. Never fails.
void app_setup(RunningApp& app);

// The reveal thread's body: after the delay, shows and focuses a window still hidden.
void show_main_window_fallback(std::shared_ptr<WindowHandle> window, int delay_seconds = kRevealFallbackSeconds);

}  // namespace lumora::app
