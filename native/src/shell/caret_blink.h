#pragma once

// The desktop's caret blinking (GtkSettings), handed to the app's pages, which blink their
// carets themselves. The web engine blinks its own caret for ever, with no timeout, and with
// blinking off it redraws the caret of an editable element at every frame: while the window
// has the focus the engine is given a caret that never blinks.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace lumora::shell {

class CaretBlinkFollower {
 public:
  // Gives every top page whose address matches `pattern` the desktop's settings before its own
  // scripts run; `run_in_page` runs a script in the page shown at the time, to tell it of a
  // change. Holds the engine's caret still while `window` is the active window.
  CaretBlinkFollower(WebKitUserContentManager* content, std::string pattern, GtkWindow* window,
                     std::function<void(const std::string&)> run_in_page);
  ~CaretBlinkFollower();
  CaretBlinkFollower(const CaretBlinkFollower&) = delete;
  CaretBlinkFollower& operator=(const CaretBlinkFollower&) = delete;

 private:
  static void settings_changed(GtkSettings*, GParamSpec*, CaretBlinkFollower* self);
  static void activity_changed(GtkWindow*, GParamSpec*, CaretBlinkFollower* self);
  static void window_gone(gpointer self, GObject*);
  void hold_engine_caret(bool hold);
  void publish();

  WebKitUserContentManager* content_;
  std::string pattern_;
  GtkWindow* window_;
  std::function<void(const std::string&)> run_in_page_;
  GtkSettings* settings_;
  WebKitUserScript* script_ = nullptr;
  std::string published_;
  bool holding_ = false;
  bool setting_ = false;
  gulong settings_handlers_[3] = {};
  gulong window_handler_ = 0;
};

}  // namespace lumora::shell
