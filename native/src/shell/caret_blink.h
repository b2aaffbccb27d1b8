#pragma once

// The desktop's caret blinking (GtkSettings), handed to the app's pages: the formatted editor
// draws a caret of its own and blinks it by these settings instead of a rate of its own.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace lumora::shell {

class CaretBlinkFollower {
 public:
  // Gives every top page whose address matches `pattern` the settings before its own scripts
  // run; `run_in_page` runs a script in the page shown at the time, to tell it of a change.
  CaretBlinkFollower(WebKitUserContentManager* content, std::string pattern,
                     std::function<void(const std::string&)> run_in_page);
  ~CaretBlinkFollower();
  CaretBlinkFollower(const CaretBlinkFollower&) = delete;
  CaretBlinkFollower& operator=(const CaretBlinkFollower&) = delete;

 private:
  static void changed(GtkSettings*, GParamSpec*, CaretBlinkFollower* self);
  void install_script();

  WebKitUserContentManager* content_;
  std::string pattern_;
  std::function<void(const std::string&)> run_in_page_;
  GtkSettings* settings_;
  WebKitUserScript* script_ = nullptr;
  gulong handlers_[3] = {};
};

}  // namespace lumora::shell
