#include "app/app_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumora::app {
namespace {

// A window that records what is asked of it and answers as told.
class RecordingWindow final : public WindowHandle {
 public:
  std::optional<Theme> theme_answer;
  std::optional<bool> visible_answer = false;
  bool colour_ok = true, show_ok = true;
  std::vector<std::string> calls;
  std::optional<Rgba> colour;
  std::optional<IconImage> icon;

  std::optional<Theme> theme() override {
    calls.push_back("theme");
    return theme_answer;
  }
  bool set_background_color(Rgba c) override {
    calls.push_back("colour");
    colour = c;
    return colour_ok;
  }
  bool set_icon(const IconImage& i) override {
    calls.push_back("icon");
    icon = i;
    return true;
  }
  std::optional<bool> is_visible() override {
    calls.push_back("visible?");
    return visible_answer;
  }
  bool show() override {
    calls.push_back("show");
    return show_ok;
  }
  bool set_focus() override {
    calls.push_back("focus");
    return true;
  }
};

class FakeApp final : public RunningApp {
 public:
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  bool has_window = true, png_ok = true;
  std::string png_seen;
  AppContext ctx;

  std::shared_ptr<WindowHandle> find_webview_window(std::string_view label) override {
    return has_window && label == "main" ? window : nullptr;
  }
  std::optional<IconImage> decode_png(std::span<const unsigned char> bytes) override {
    png_seen.assign(bytes.begin(), bytes.end());
    if (!png_ok) return std::nullopt;
    return IconImage{std::vector<std::uint8_t>(2 * 2 * 4, 9), 2, 2};
  }
  const AppContext& context() const override { return ctx; }
};

TEST(AppSetup, PaintsByThemeWithLightWhenTheThemeIsUnknown) {
  const struct {
    std::optional<Theme> theme;
    Rgba colour;
  } cases[] = {
      {Theme::Dark, {16, 20, 18, 255}}, {Theme::Light, {228, 234, 230, 255}}, {std::nullopt, {228, 234, 230, 255}}};
  for (const auto& c : cases) {
    FakeApp app;
    app.window->theme_answer = c.theme;
    app_setup(app);
    EXPECT_EQ(app.window->colour, c.colour);
  }
}

TEST(AppSetup, DoesNothingWithoutTheWindowMain) {
  FakeApp app;
  app.has_window = false;
  app_setup(app);
  EXPECT_TRUE(app.window->calls.empty());
}

TEST(AppSetup, AFailedColourOrIconIsPassedOver) {
  FakeApp app;  // no embedded files: no favicon to decode
  app.window->colour_ok = false;
  app_setup(app);
  EXPECT_EQ(app.window->calls, (std::vector<std::string>{"theme", "colour"}));
  EXPECT_FALSE(app.window->icon);
}

TEST(RevealFallback, ShowsAndFocusesOnlyAWindowStillHidden) {
  const struct {
    const char* name;
    std::optional<bool> visible;
    bool show_ok;
    std::vector<std::string> calls;
  } cases[] = {
      {"hidden", false, true, {"visible?", "show", "focus"}},
      {"show failed: focus is still asked", false, false, {"visible?", "show", "focus"}},
      {"already shown", true, true, {"visible?"}},
      {"gone: the query fails", std::nullopt, true, {"visible?"}},
  };
  for (const auto& c : cases) {
    auto window = std::make_shared<RecordingWindow>();
    window->visible_answer = c.visible;
    window->show_ok = c.show_ok;
    show_main_window_fallback(window, 0);
    EXPECT_EQ(window->calls, c.calls) << c.name;
  }
}

}  // namespace
}  // namespace lumora::app
