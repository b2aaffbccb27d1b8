#include "app/config.h"

#include <gtest/gtest.h>

#include "embedded/file_table.h"

namespace lumora::app {
namespace {

TEST(AppContext, HoldsTheCompiledInValues) {
  const AppContext context = build_app_context(embedded::EmbeddedFileTable{});
  EXPECT_EQ(context.identifier, "app.ondel.desktop");
  EXPECT_EQ(context.package.product_name, "Lumora");
  EXPECT_EQ(context.package.authors, "Lumora");
  EXPECT_EQ(context.package.description, "Lumora, a markdown editor");
  EXPECT_EQ(context.package.package_name, "ondel");
  EXPECT_EQ(context.package.version, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_FALSE(context.content_security_policy);
  EXPECT_EQ(context.frontend_dist, "../dist");
  EXPECT_FALSE(context.default_window_icon.has_value());
  ASSERT_NE(context.permissions, nullptr);

  ASSERT_EQ(context.windows.size(), 1u);
  const MainWindowSettings& w = context.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Lumora");
  EXPECT_EQ(w.width, 1100);
  EXPECT_EQ(w.height, 760);
  EXPECT_EQ(w.min_width, 760);
  EXPECT_EQ(w.min_height, 520);
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.visible);
  EXPECT_EQ(w.background_color, (Rgba{228, 234, 230, 255}));
  EXPECT_TRUE(w.resizable && w.closable && w.decorations && w.focus && w.drag_drop_enabled);
  EXPECT_FALSE(w.fullscreen || w.maximized || w.transparent || w.always_on_top || w.zoom_hotkeys_enabled ||
               w.incognito || w.use_https_scheme);
}

TEST(AppContext, TakesTheDefaultIconFromThePlatformWhenOneIsThere) {
  const auto with_icon = build_app_context({}, [] { return std::optional<IconImage>(IconImage{{1, 2, 3, 4}, 1, 1}); });
  ASSERT_TRUE(with_icon.default_window_icon);
  EXPECT_EQ(with_icon.default_window_icon->rgba.size(), 4u);
  const auto without = build_app_context({}, [] { return std::optional<IconImage>(); });
  EXPECT_FALSE(without.default_window_icon);
}

TEST(SemanticVersion, ParsesValidAndRefusesMalformedTexts) {
  const struct {
    const char* text;
    std::optional<SemanticVersion> expected;
  } cases[] = {
      {"0.1.0", SemanticVersion{0, 1, 0, "", ""}},
      {"10.20.30", SemanticVersion{10, 20, 30, "", ""}},
      {"1.0.0-beta.2+build.7", SemanticVersion{1, 0, 0, "beta.2", "build.7"}},
      {"1.0", std::nullopt},
      {"01.0.0", std::nullopt},
      {"1.0.0-", std::nullopt},
      {"1.0.0+", std::nullopt},
      {"1.x.0", std::nullopt},
      {"", std::nullopt},
      {" 0.1.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace lumora::app
